/*
 * Looks up the frame's progress service afresh on each call, so a frame created or gone since the
 * last call is noticed. The stored function itself must not be empty, as it is called untested.
 */
#include "app/frame/FrameProgress.h"

namespace app {

bool FrameProgress::IsProgressShown() const
{
    const foundation::ProgressService* frame = m_frame();
    return frame && frame->IsProgressShown();
}

void FrameProgress::BeginProgress(const std::string& label, unsigned steps)
{
    if (foundation::ProgressService* frame = m_frame())
        frame->BeginProgress(label, steps);
}

void FrameProgress::StepProgress()
{
    if (foundation::ProgressService* frame = m_frame())
        frame->StepProgress();
}

void FrameProgress::EndProgress()
{
    if (foundation::ProgressService* frame = m_frame())
        frame->EndProgress();
}

} // namespace app
