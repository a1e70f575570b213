// A view window (chart, spreadsheet) that its watch closes because its rows are gone never goes
// while a dialog, box or menu opened from it is still returning: those live on their opener's
// stack with the window as parent. Each watch of such a window is a row, over each stack of
// windows.
#include "dialogs/common/SeriesGoneWatch.h"
#include "dialogs/common/WindowClosing.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The chart's two watches: over its series, and over its fields (every one gone).
enum class Closer { kTheSeriesWatch, kTheFieldsWatch };
// What is open over the window, outermost first, when the client's delete is heard.
enum class Layer { kMenu, kDialog, kBox };

struct Row {
    const char* name;
    Closer closer;
    std::vector<Layer> layers;
};

// Runs the loop at its level for a while, as a wait inside a box or dialog does.
void PumpFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class ViewWindowClosing : public testing::TestWithParam<Row> {
protected:
    // Opens layers[index] over parent and runs it; the innermost runs the delete. Each layer is on
    // the heap so that its deletion under its own loop shows as a failure (the program's are on
    // their opener's stack, where it is a crash). Once what is above it has returned, the loop it
    // is in goes on a while and then it ends, as a menu does after its command.
    void RunLayers(QWidget* parent, std::size_t index)
    {
        const Row& row = GetParam();
        if (index == row.layers.size()) {
            deleteAndWait();
            return;
        }
        QPointer<QWidget> layer;
        const auto goOn = [this, &layer, index] {
            RunLayers(layer, index + 1);
            PumpFor(300);
            goneWhileReturning = goneWhileReturning || !alive;
            if (layer && layer->isVisible())
                layer->close();
        };
        switch (row.layers[index]) {
        case Layer::kMenu: {
            auto* menu = new QMenu(parent);
            layer = menu;
            menu->addAction("Display Properties...");
            QTimer::singleShot(0, menu, goOn);
            menu->exec(QPoint(10, 10));
            break;
        }
        case Layer::kDialog: {
            auto* dialog = new QDialog(parent);
            layer = dialog;
            QTimer::singleShot(0, dialog, goOn);
            dialog->exec();
            break;
        }
        case Layer::kBox: {
            auto* box = new QMessageBox(QMessageBox::Question, "Keep Changes?", "Keep the changes?",
                                        QMessageBox::Yes | QMessageBox::No, parent);
            layer = box;
            QTimer::singleShot(0, box, goOn);
            box->exec();
            break;
        }
        }
        EXPECT_TRUE(layer) << "a window over the view was destroyed under its own loop";
        delete layer;
    }

    std::function<void()> deleteAndWait;
    QPointer<QMdiSubWindow> alive;
    bool goneWhileReturning = false;
};

TEST_P(ViewWindowClosing, TheWindowGoesOnlyOnceWhatWasOpenedFromItHasReturned)
{
    const Row& row = GetParam();
    QMdiArea area;
    area.show();
    // Opened from the pane's menu, as Display in Chart or Spreadsheet does: in a deeper loop than
    // the one the window's own menus and dialogs later return into.
    QMdiSubWindow* window = nullptr;
    {
        QMenu pane(&area);
        pane.addAction("Display in Chart...");
        QTimer::singleShot(0, &pane, [&] {
            window = area.addSubWindow(new QWidget);
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->show();
            pane.close();
        });
        pane.exec(QPoint(10, 10));
    }
    ASSERT_NE(window, nullptr);
    alive = window;
    bool rowExists = true;
    auto watch = std::make_unique<dialogs::SeriesGoneWatch>(
        *window, row.closer == Closer::kTheSeriesWatch
                     ? dialogs::SeriesGoneWatch::Setup{.dataId = 7,
                                                       .seriesExists = [&](long) { return rowExists; },
                                                       .quietAlone = true}
                     : dialogs::SeriesGoneWatch::Setup{.everyFieldGone = [&] { return !rowExists; },
                                                       .quietAlone = true});

    // The client's delete is heard: the closer runs, and the loop it runs in goes on for longer
    // than the closers' second looks.
    deleteAndWait = [&] {
        rowExists = false;
        watch->CheckNow();
        PumpFor(700);
        goneWhileReturning = goneWhileReturning || !alive;
    };

    RunLayers(window->widget(), 0);
    EXPECT_FALSE(goneWhileReturning) << "the window went while something opened from it was still returning";
    if (row.layers.empty()) {
        // Closed from the test's own level, outside any event, its deletion waits for a loop.
        EXPECT_TRUE(!alive || !alive->isVisible()) << "a window with nothing over it closes at once";
        return;
    }
    EXPECT_TRUE([&] {
        QElapsedTimer clock;
        clock.start();
        while (alive && clock.elapsed() < 5000)
            PumpFor(20);
        return !alive;
    }()) << "the window stays once everything opened from it has returned";
}

using L = Layer;
INSTANTIATE_TEST_SUITE_P(
    Closers, ViewWindowClosing,
    testing::Values(Row{"WatchNothingOver", Closer::kTheSeriesWatch, {}},
                    Row{"WatchDialogOfIt", Closer::kTheSeriesWatch, {L::kDialog}},
                    Row{"WatchBoxOverItsDialog", Closer::kTheSeriesWatch, {L::kDialog, L::kBox}},
                    Row{"WatchBoxOverADialogFromItsMenu", Closer::kTheSeriesWatch, {L::kMenu, L::kDialog, L::kBox}},
                    Row{"FieldsWatchNothingOver", Closer::kTheFieldsWatch, {}},
                    Row{"FieldsWatchDialogOfIt", Closer::kTheFieldsWatch, {L::kDialog}},
                    Row{"FieldsWatchBoxOverItsDialog", Closer::kTheFieldsWatch, {L::kDialog, L::kBox}},
                    Row{"FieldsWatchBoxOverADialogFromItsMenu", Closer::kTheFieldsWatch,
                        {L::kMenu, L::kDialog, L::kBox}}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
