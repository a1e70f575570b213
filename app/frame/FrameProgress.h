#pragma once

#include "foundation/ProgressService.h"

#include <functional>
#include <string>

namespace app {

// The progress role of the program's hosts and services: every call goes to the main frame's
// status-bar progress, the one implementation (nothing while there is no frame). A host class
// derives from it beside its host interface, and it answers for that interface's progress.
class FrameProgress : public virtual foundation::ProgressService {
public:
    // The frame of each call; null while there is none.
    explicit FrameProgress(std::function<foundation::ProgressService*()> frame) : m_frame(std::move(frame)) {}

    bool IsProgressShown() const override;
    void BeginProgress(const std::string& label, unsigned steps) override;
    void StepProgress() override;
    void EndProgress() override;

private:
    std::function<foundation::ProgressService*()> m_frame;
};

} // namespace app
