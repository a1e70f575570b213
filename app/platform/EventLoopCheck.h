#pragma once

#include "platform/WriteScopeMark.h"

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QThread>
#include <QVariant>

#include <string>

namespace app {

// Switches the write-scope check of event loops on for the calling thread's event dispatcher:
// every loop passes the dispatcher's wake-up and its wait (a box, a dialog, a progress window, a
// QEventLoop, processEvents), so none can run unseen with a write scope open. The test and CI
// builds call it at start; header-only, since the bus tests link no widget layer.
inline void InstallEventLoopCheck()
{
    platform::SetEventLoopCheck(true);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || dispatcher->property("orvantaLoopCheck").toBool())
        return;
    dispatcher->setProperty("orvantaLoopCheck", true);
    const auto check = [] {
        if (platform::OpenWriteScopes().empty())
            return;
        platform::CheckEventLoopAllowed("An event loop (nesting level " +
                                        std::to_string(QThread::currentThread()->loopLevel()) + ")");
    };
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, check, Qt::DirectConnection);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, check, Qt::DirectConnection);
}

} // namespace app
