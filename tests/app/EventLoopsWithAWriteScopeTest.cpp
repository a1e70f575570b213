// Every kind of event loop, run on a thread with a write scope open, ends the test binary at once
// with a message that names the scope; with the scope ended first, the same loops run.

#include "app/platform/QtMainThreadDispatcher.h"
#include "app/platform/SecretStore.h"
#include "platform/SqliteConnection.h"
#include "platform/WriteScopeMark.h"
#include "userpath/ScriptedDialogServices.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QMetaObject>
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
        {"a scripted box of the tests",
         [] {
             app::ScriptedDialogServices().Ask(nullptr, "Confirm Modify", "Sure?", app::DialogServices::Icon::Question,
                                               app::DialogServices::Buttons::YesNo);
         }},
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

// The pumps that long work on the main thread runs between its steps (a progress window's input,
// waiting for other work) run no loop while a write scope is open; what waits is served after it.
TEST_F(EventLoopsWithAWriteScope, ThePumpsOfLongWorkWaitWhileAScopeIsOpen)
{
    struct Pump {
        const char* kind;
        std::function<void()> run;
    };
    const std::vector<Pump> pumps = {
        {"PumpPending", [] { app::QtMainThreadDispatcher::PumpPending(); }},
        {"PumpPending with a slice",
         [] { app::QtMainThreadDispatcher::PumpPending(app::QtMainThreadDispatcher::kPumpSliceMs); }},
        {"PumpInput", [] { app::QtMainThreadDispatcher::PumpInput(); }},
    };
    platform::SqliteConnection connection(path, {.create = true});
    for (const Pump& pump : pumps) {
        bool served = false;
        QObject context;
        QMetaObject::invokeMethod(
            &context, [&] { served = true; }, Qt::QueuedConnection);
        connection.Savepoint("long_work");
        pump.run(); // the check ends the binary if a loop runs here
        EXPECT_FALSE(served) << pump.kind;
        connection.ReleaseSavepoint("long_work");
        pump.run();
        QCoreApplication::processEvents();
        EXPECT_TRUE(served) << pump.kind;
    }
    // The keyring's wait is such a loop too: with a scope open it is refused, not run.
    connection.Savepoint("long_work");
    std::string secret = "kept";
    EXPECT_FALSE(app::KeychainSecretStore().Read("Orvanta loop check", secret));
    EXPECT_EQ(secret, "kept");
    connection.ReleaseSavepoint("long_work");
}
