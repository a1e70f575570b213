#pragma once

#include "foundation/ProgressService.h"

#include <string>
#include <vector>

namespace testsupport {

// The status-bar progress, recorded: "label steps" when begun, then "step" and "end". A fake host
// derives from it beside its host interface.
class RecordingProgress : public virtual foundation::ProgressService {
public:
    bool IsProgressShown() const override { return otherProgress || progressShown; }
    void BeginProgress(const std::string& label, unsigned steps) override
    {
        progress.push_back(label + " " + std::to_string(steps));
        progressShown = true;
    }
    void StepProgress() override { progress.push_back("step"); }
    void EndProgress() override
    {
        progress.push_back("end");
        progressShown = false;
    }

    std::vector<std::string> progress;
    bool progressShown = false;
    bool otherProgress = false; // another part of the program shows its progress
};

} // namespace testsupport
