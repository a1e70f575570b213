#pragma once

#include "foundation/HelpService.h"

#include <string>
#include <vector>

namespace testsupport {

// The help asked for, recorded: context names in help, topic numbers in helpTopics. A fake host
// derives from it beside its host interface.
class RecordingHelp : public virtual foundation::HelpService {
public:
    void ShowHelp(const std::string& context) override { help.push_back(context); }
    void ShowHelpTopic(long topicId) override { helpTopics.push_back(topicId); }

    std::vector<std::string> help;
    std::vector<long> helpTopics;
};

} // namespace testsupport
