#include "app/tasks/TaskDetailDialog.h"
#include "app/tasks/TaskListWindow.h"
#include "app/tasks/TaskWindows.h"
#include "dialogs/chart/DialogChart.h"
#include "foundation/AppServices.h"
#include "processing/tasks/HeadlessTaskHost.h"
#include "processing/tasks/TaskManager.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace processing;

// Non-white pixels in the plot: the curve's ink.
int InkIn(const QImage& image, const QRect& plot)
{
    int ink = 0;
    for (int y = plot.top() + 1; y < plot.bottom(); ++y)
        for (int x = plot.left() + 1; x < plot.right(); ++x)
            if (qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 100)
                ++ink;
    return ink;
}

// A training worker reports epochs while the main thread keeps drawing the task's detail dialog:
// the curve grows between paints, and only the main thread touches the widgets.
TEST(LearningCurve, GrowsInTheTaskDetailDialogWhileTrainingRuns)
{
    foundation::AppServices app;
    foundation::AppServices* previous = foundation::InstallAppServices(&app);
    HeadlessTaskHost host;
    auto manager = std::make_unique<CTaskManager>(host);
    manager->AttachWindow(true);
    app::TaskListWindow list;
    auto display = std::make_unique<app::TaskWindows>(*manager, list, nullptr);
    manager->SetDisplay(display.get());

    const int id = manager->AddTask(0, kKindTraining, "Net One", 100);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    app::TaskDetailDialog* dialog = display->Dialog(id);
    ASSERT_NE(dialog, nullptr);
    dialog->resize(500, 400);
    dialog->show();

    std::atomic<int> reported{0};
    std::atomic<bool> go{false};
    constexpr int kEpochs = 300;
    std::thread worker([&] {
        for (int epoch = 0; epoch < kEpochs; ++epoch) {
            while (!go.load())
                std::this_thread::yield();
            manager->AddTaskLearningCurvePoint(id, 1.0 / (epoch + 1), 1.5 / (epoch + 1), -1.0);
            if (++reported % 50 == 0)
                go = false; // wait for the main thread to draw
        }
    });
    std::vector<int> seen;
    while (seen.empty() || seen.back() < kEpochs) {
        go = true;
        while (go.load() && reported.load() < kEpochs)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        dialog->grab(); // paints the chart while the worker may be adding points
        const int count = dialog->TrainingPointCount();
        if (seen.empty() || count != seen.back())
            seen.push_back(count);
        if (reported.load() >= kEpochs && count == kEpochs)
            break;
    }
    go = true;
    worker.join();
    ASSERT_GE(seen.size(), 3u) << "the curve is drawn while it grows";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(dialog->TrainingPointCount(), kEpochs);
    EXPECT_EQ(dialog->ValidationPointCount(), kEpochs);
    EXPECT_EQ(dialog->Curve().Extent(), 400);

    CDialogChart& chart = dialog->Chart();
    EXPECT_GT(InkIn(chart.grab().toImage(), chart.PlotRect()), 50);
    EXPECT_EQ(chart.Display().Title(), "Learning Curve");

    manager->SetDisplay(nullptr);
    display.reset();
    manager.reset();
    foundation::InstallAppServices(previous);
}

// A host fills a dialog chart straight from a worker: the points are stored under the display's
// lock and the repaint is posted to the main thread, which draws meanwhile.
TEST(LearningCurve, DialogChartFilledFromAWorkerWhileTheMainThreadDraws)
{
    CDialogChart chart;
    chart.SetShowAxes(true);
    chart.InitializeChart();
    chart.resize(400, 200);
    chart.show();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i) {
            chart.SetValue(0, i, std::sin(i / 50.0));
            chart.SetValue(1, i, std::cos(i / 50.0));
            if (i % 100 == 0)
                chart.SetSeriesColor(1, 0x00FF00, -1);
        }
        done = true;
    });
    while (!done.load()) {
        QCoreApplication::processEvents();
        chart.grab();
    }
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(chart.StoredPointCount(0), 2000);
    EXPECT_EQ(chart.GetLastIndex(), 1999);
}

} // namespace
