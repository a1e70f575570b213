// The one watch ends a window whose row is gone only once what was opened over it has returned.

#include "dialogs/common/SeriesGoneWatch.h"

#include "userpath/UserPath.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using dialogs::SeriesGoneWatch;

// A window made inside another loop (a menu's command, a dialog's button) lives on below it once
// that loop ends, and a box opened over it later runs at the level the window was made at. Its
// row found gone while the box is up and the box's caller still works (a client's call waiting
// for its reply): the box ends as its Escape, the window stays until the box has returned, then
// closes.
TEST(SeriesGoneWatch, AWindowMadeInsideAnotherLoopClosesOnlyOnceTheBoxOverItHasReturned)
{
    QPointer<QWidget> window;
    SeriesGoneWatch* watch = nullptr;
    bool gone = false;
    QEventLoop menu;
    QTimer::singleShot(0, &menu, [&] {
        window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        watch = new SeriesGoneWatch(
            *window, {.fieldId = 7, .seriesExists = [&gone](long) { return !gone; }, .quietAlone = true});
        watch->setParent(window);
        menu.quit();
    });
    menu.exec();
    ASSERT_TRUE(window);

    // On the heap: with the fault the window takes the box with it while it runs.
    auto* box = new QMessageBox(QMessageBox::Question, "Keep Changes?", "Keep the changes?",
                                QMessageBox::Yes | QMessageBox::No, window);
    const QPointer<QMessageBox> boxLeft(box);
    bool found = false;
    bool windowWhileTheBoxReturned = false;
    QTimer::singleShot(0, box, [&] {
        gone = true;
        found = watch->CheckNow();
        QElapsedTimer working;
        working.start();
        while (working.elapsed() < 400)
            QCoreApplication::processEvents();
        windowWhileTheBoxReturned = !window.isNull();
    });
    const int answer = box->exec();
    EXPECT_TRUE(found);
    EXPECT_NE(answer, QMessageBox::Yes) << "the box did not end as its Escape";
    EXPECT_TRUE(windowWhileTheBoxReturned) << "the window was destroyed under the box still running over it";
    EXPECT_TRUE(userpath::WaitFor([&] { return window.isNull(); })) << "the window stayed once the box returned";
    delete boxLeft.data();
    delete window.data();
}

} // namespace
