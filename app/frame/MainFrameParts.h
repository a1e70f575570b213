#pragma once

#include <QObject>
#include <QThread>

namespace app::mainframe {

// The few names that the parts of the main frame's source (frame creation, commands, panes) share.
inline constexpr const char* kFrameTitle = "Orvanta";
inline constexpr int kPercent = 100;

// Whether the caller runs on the object's thread (the frame's: the main thread).
inline bool OnMainThread(const QObject* object)
{
    return QThread::currentThread() == object->thread();
}

} // namespace app::mainframe
