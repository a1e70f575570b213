#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

namespace apptest {

// While it lives, a message box that comes modal where a notice should stand fails the test and is
// closed, so that the test goes on instead of waiting on it.
class ModalBoxesFail {
public:
    ModalBoxesFail()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << box->windowTitle().toStdString() << " came as a modal box";
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start(10);
    }
    ModalBoxesFail(const ModalBoxesFail&) = delete;
    ModalBoxesFail& operator=(const ModalBoxesFail&) = delete;

private:
    QTimer m_timer;
};

} // namespace apptest
