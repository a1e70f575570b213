/*
 * Drives the main frame's progress bar and status panes and reads the widgets back to check them.
 * An operation begins with a step count, is stepped and then ended; the bar has at most 100
 * places, so long operations move it only on some steps. The same bar is reached through the frame
 * and through the application services, and a start from a worker thread leaves it hidden.
 */
#include "AppTestFixture.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

namespace apptest {
namespace {

class StatusProgress : public StartedProgram {
protected:
    // How often the bar moves while an operation of the given steps runs to its end.
    int MovesFor(unsigned steps)
    {
        int moves = 0;
        QProgressBar* bar = Frame().ProgressBar();
        Frame().BeginProgress(app::kProgressProcessing, steps);
        // Connected after the start and cut before the end, so resets of the bar are not counted.
        // valueChanged stays silent when a step leaves the value as it was.
        const auto connection = QObject::connect(bar, &QProgressBar::valueChanged, [&] { ++moves; });
        for (unsigned i = 0; i < steps; ++i)
            Frame().StepProgress();
        QObject::disconnect(connection);
        Frame().EndProgress();
        return moves;
    }
};

TEST_F(StatusProgress, ThousandStepsMoveTheBarAHundredTimesFiftyStepsFiftyTimes)
{
    // With 1000 steps, ten make one move; with 50, each step is a move. With 101 steps for 100
    // places, one step moves nothing.
    EXPECT_EQ(MovesFor(1000), 100);
    EXPECT_EQ(MovesFor(50), 50);
    EXPECT_EQ(MovesFor(101), 100);
}

TEST_F(StatusProgress, TheBarShowsWithItsLabelAndGoesAtTheEnd)
{
    Frame().BeginProgress(app::kProgressLoading, 1000);
    EXPECT_TRUE(Frame().IsProgressShown());
    EXPECT_TRUE(Frame().ProgressBar()->isVisible());
    EXPECT_EQ(Frame().ProgressBar()->maximum(), 100);
    EXPECT_NE(QApplication::overrideCursor(), nullptr) << "the wait cursor runs with the progress";
    for (int i = 0; i < 10; ++i)
        Frame().StepProgress();
    // 10 of 1000 steps is one place of 100.
    EXPECT_EQ(Frame().ProgressBar()->value(), 1);

    // A new progress ends the first one before it starts.
    Frame().BeginProgress(app::kProgressSaving, 20);
    EXPECT_EQ(Frame().ProgressBar()->maximum(), 20);
    EXPECT_EQ(Frame().ProgressBar()->value(), 0);
    Frame().EndProgress();
    EXPECT_FALSE(Frame().IsProgressShown());
    EXPECT_FALSE(Frame().ProgressBar()->isVisible());
    // Override cursors stack in Qt, so a null here after a single EndProgress shows that the first
    // progress gave its cursor back too.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // No steps: nothing is shown and no wait cursor starts.
    Frame().BeginProgress(app::kProgressSaving, 0);
    EXPECT_FALSE(Frame().IsProgressShown());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(StatusProgress, ProgressFromAnotherThreadIsIgnored)
{
    std::thread worker([&] { Frame().BeginProgress(app::kProgressLoading, 10); });
    worker.join();
    // Ten steps would show the bar if begun on the main thread, so the thread alone makes the
    // difference.
    EXPECT_FALSE(Frame().IsProgressShown());
}

TEST_F(StatusProgress, TheServicesOfTheLowerLayersDriveTheSameBar)
{
    foundation::AppServices& services = foundation::App();
    services.BeginProgress(app::kProgressVerifying, 4);
    EXPECT_TRUE(services.IsProgressActive());
    services.StepProgress();
    EXPECT_EQ(Frame().ProgressBar()->value(), 1);
    services.EndProgress();
    EXPECT_FALSE(services.IsProgressActive());
}

TEST_F(StatusProgress, StatusPanesKeepTheirTextsAsPlainText)
{
    Frame().SetStatusPaneText(app::kStatusField, "<b>MSFT</b> Close");
    EXPECT_EQ(Frame().StatusPaneText(app::kStatusField), "<b>MSFT</b> Close");
    auto* label = Frame().findChild<QLabel*>("StatusPane3");
    ASSERT_NE(label, nullptr);
    // Qt's automatic format would take the tags for markup and show MSFT in bold without them.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), "<b>MSFT</b> Close");
    // With nothing selected in it the portfolio pane reports its root group; the refresh shows it and
    // empties the other panes.
    Frame().UpdateStatusBar();
    EXPECT_EQ(Frame().StatusPaneText(app::kStatusGroup), "My Portfolio");
    EXPECT_EQ(Frame().StatusPaneText(app::kStatusSeries), "(All Data)");
    // The first pane checked still held the MSFT text, so the refresh must really clear it.
    for (int pane = app::kStatusField; pane < app::kStatusPaneCount; ++pane)
        EXPECT_EQ(Frame().StatusPaneText(pane), "") << pane;
}

} // namespace
} // namespace apptest
