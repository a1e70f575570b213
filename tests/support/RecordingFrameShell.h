#pragma once

#include "app/workspace/FrameShell.h"

#include <string>
#include <vector>

namespace testsupport {

// The main frame's shell, recorded: its states and installation folder as the test sets them, the
// questions asked ("caption|text", answered with answer) and the warnings' captions. Each box also
// reaches Told as "ask <caption>", "info <caption>" or "warn <caption>", for a fake host that logs
// the boxes among its other calls. A fake host derives from it beside its host interface.
class RecordingFrameShell : public virtual FrameShell {
public:
    bool IsInterfaceReady() const override { return ready; }
    bool IsHiddenInTray() const override { return hidden; }
    std::string InstallDirectory() const override { return install; }

    bool AskYesNo(const std::string& caption, const std::string& text, BoxIcon icon) override
    {
        questions.push_back(caption + "|" + text);
        icons.push_back(icon);
        Told("ask " + caption, text);
        return answer;
    }
    void Information(const std::string& caption, const std::string& text) override { Told("info " + caption, text); }
    void Warning(const std::string& caption, const std::string& text) override
    {
        warnings.push_back(caption);
        Told("warn " + caption, text);
    }
    virtual void Told(const std::string& entry, const std::string& text)
    {
        (void)entry;
        lastText = text;
    }

    bool ready = true;
    bool hidden = false;
    std::string install; // ending with "/"
    bool answer = true;
    std::vector<std::string> questions;
    std::vector<BoxIcon> icons;
    std::vector<std::string> warnings;
    std::string lastText;
};

} // namespace testsupport
