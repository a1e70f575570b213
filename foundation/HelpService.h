#pragma once

#include <string>

namespace foundation {

// The program's help: a topic by its context name (a dialog's caption, a pane's or a button's
// context) or by its number in the help file. Hosts that offer help derive from it (virtually, as
// the other roles); the headless defaults show nothing and have nothing to offer.
class HelpService {
public:
    virtual ~HelpService() = default;
    virtual void ShowHelp(const std::string& context) { (void)context; }
    virtual void ShowHelpTopic(long topicId) { (void)topicId; }
    // Whether ShowHelp or ShowHelpTopic would open anything: a help command or button is offered
    // only where its help is installed, and stands disabled where none is.
    virtual bool HasHelp(const std::string& context) { (void)context; return false; }
    virtual bool HasHelpTopic(long topicId) { (void)topicId; return false; }
};

} // namespace foundation
