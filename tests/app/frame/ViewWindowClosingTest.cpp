// A view window (chart, spreadsheet) that closes because its rows are gone never goes while a
// dialog opened from it is still returning: that dialog lives on its opener's stack with the
// window as parent. Each closer of such a window is a row.
#include "app/frame/ViewWindowClosing.h"
#include "dialogs/common/SeriesGoneWatch.h"
#include "dialogs/common/WindowClosing.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

enum class Closer { kTheSeriesWatch, kTheChartsFieldCheck };
enum class Over { kNothing, kADialogOfIt, kABoxOverItsDialog };

struct Row {
    const char* name;
    Closer closer;
    Over over;
};

// Runs the loop at its level for a while, as a wait inside a box or dialog does.
void PumpFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class ViewWindowClosing : public testing::TestWithParam<Row> {};

TEST_P(ViewWindowClosing, TheWindowGoesOnlyOnceTheDialogsOpenedFromItHaveReturned)
{
    const Row row = GetParam();
    QMdiArea area;
    area.show();
    auto* window = area.addSubWindow(new QWidget);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QPointer<QMdiSubWindow> alive(window);
    bool rowExists = true;
    std::unique_ptr<dialogs::SeriesGoneWatch> watch;
    if (row.closer == Closer::kTheSeriesWatch)
        watch = std::make_unique<dialogs::SeriesGoneWatch>(
            *window, dialogs::SeriesGoneWatch::Setup{.dataId = 7,
                                                     .seriesExists = [&](long) { return rowExists; },
                                                     .quietAlone = true});
    const int openLevel = dialogs::CurrentLoopLevel();

    // The client's delete is heard: the closer runs, and the loop it runs in goes on for longer
    // than the closers' second looks.
    bool goneWhileReturning = false;
    const auto deleteAndWait = [&] {
        rowExists = false;
        if (watch)
            watch->CheckNow();
        else
            app::CloseOnceNoDialogRuns(window, openLevel);
        PumpFor(700);
        goneWhileReturning = goneWhileReturning || !alive;
    };

    if (row.over == Over::kNothing) {
        deleteAndWait();
        // Closed from the test's own level, outside any event, its deletion waits for a loop.
        EXPECT_TRUE(!alive || !alive->isVisible()) << "a window with nothing over it closes at once";
        return;
    }

    // A dialog of the window, on the heap so that its deletion under its loop shows as a failure
    // (the program's own are on their opener's stack, where it is a crash).
    QPointer<QDialog> dialog = new QDialog(window->widget());
    std::unique_ptr<QMessageBox> box;
    QTimer::singleShot(0, dialog, [&] {
        if (row.over == Over::kADialogOfIt) {
            if (!watch)
                dialog->reject(); // the chart's own check waits for its dialogs to end
            deleteAndWait();
            return;
        }
        box = std::make_unique<QMessageBox>(QMessageBox::Question, "Keep Changes?", "Keep the changes?",
                                            QMessageBox::Yes | QMessageBox::No, dialog);
        QTimer::singleShot(0, box.get(), [&] {
            if (!watch) {
                box->reject();
                dialog->reject();
            }
            deleteAndWait();
        });
        box->exec();
        PumpFor(300);
        goneWhileReturning = goneWhileReturning || !alive;
    });
    dialog->exec();
    box.reset();
    EXPECT_FALSE(goneWhileReturning) << "the window went while its dialog was still returning";
    ASSERT_TRUE(dialog) << "the dialog was destroyed under its own loop";
    delete dialog;
    EXPECT_TRUE([&] {
        QElapsedTimer clock;
        clock.start();
        while (alive && clock.elapsed() < 5000)
            PumpFor(20);
        return !alive;
    }()) << "the window stays once its dialogs have returned";
}

INSTANTIATE_TEST_SUITE_P(Closers, ViewWindowClosing,
                         testing::Values(Row{"WatchNothingOver", Closer::kTheSeriesWatch, Over::kNothing},
                                         Row{"WatchDialogOfIt", Closer::kTheSeriesWatch, Over::kADialogOfIt},
                                         Row{"WatchBoxOverItsDialog", Closer::kTheSeriesWatch,
                                             Over::kABoxOverItsDialog},
                                         Row{"FieldCheckNothingOver", Closer::kTheChartsFieldCheck, Over::kNothing},
                                         Row{"FieldCheckDialogOfIt", Closer::kTheChartsFieldCheck,
                                             Over::kADialogOfIt},
                                         Row{"FieldCheckBoxOverItsDialog", Closer::kTheChartsFieldCheck,
                                             Over::kABoxOverItsDialog}),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
