// Every kind of event loop, run on a thread with a write scope open, ends the test binary at once
// with a message that names the scope; with the scope ended first, the same loops run.

#include "platform/SqliteConnection.h"
#include "platform/WriteScopeMark.h"
#include "userpath/ScriptedDialogServices.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Loop {
    const char* kind;
    std::function<void()> run; // ends by itself
};

void CloseSoon(QDialog& dialog)
{
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.done(0); });
}

const std::vector<Loop>& Loops()
{
    static const std::vector<Loop> loops = {
        {"QEventLoop::exec",
         [] {
             QEventLoop loop;
             QTimer::singleShot(0, &loop, &QEventLoop::quit);
             loop.exec();
         }},
        {"processEvents", [] { QCoreApplication::processEvents(); }},
        {"QDialog::exec",
         [] {
             QDialog dialog;
             CloseSoon(dialog);
             dialog.exec();
         }},
        {"QMessageBox::exec",
         [] {
             QMessageBox box(QMessageBox::Question, "Confirm Modify", "Sure?", QMessageBox::Yes | QMessageBox::No);
             CloseSoon(box);
             box.exec();
         }},
        {"a modal QProgressDialog",
         [] {
             QProgressDialog progress("Working", "Cancel", 0, 10);
             progress.setWindowModality(Qt::ApplicationModal);
             progress.setMinimumDuration(0);
             // Shown by its second step; a modal one lets the events through at each step after.
             for (int step = 0; step < 3; ++step)
                 progress.setValue(step);
         }},
        {"a scripted box of the tests", [] { app::ScriptedDialogServices().Ask(nullptr, "Confirm Modify", "Sure?",
                                                                               app::DialogServices::Icon::Question,
                                                                               app::DialogServices::Buttons::YesNo); }},
    };
    return loops;
}

struct EventLoopsWithAWriteScope : ::testing::Test {
    QTemporaryDir dir;
    std::string path = dir.filePath("BWVQPort.mdb").toStdString();
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

} // namespace

TEST_F(EventLoopsWithAWriteScope, EndTheTestAtOnceNamingTheScope)
{
    for (const Loop& loop : Loops())
        EXPECT_DEATH(
            {
                platform::SqliteConnection connection(path, {.create = true});
                connection.Savepoint("paste");
                connection.Savepoint("cell");
                loop.run();
            },
            "write scope paste > cell is open on this thread: ask first, then write")
            << loop.kind;
}

TEST_F(EventLoopsWithAWriteScope, RunOnceTheScopeHasEnded)
{
    platform::SqliteConnection connection(path, {.create = true});
    for (const Loop& loop : Loops()) {
        connection.Savepoint("paste");
        connection.ReleaseSavepoint("paste");
        loop.run();
        EXPECT_TRUE(platform::OpenWriteScopes().empty()) << loop.kind;
    }
}
