// The chart's "Specify Value Range" under a decimal-comma locale: the numbers it shows are in the
// user's locale without the noise of a double's last bits, and what the user types there ("23,5")
// is the number the axis takes.

#include "app/frame/ChartWindow.h"
#include "app/frame/MainFrame.h"
#include "userpath/UserPath.h"
#include "views/charts/SeriesChartView.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/viewdialogs/SeriesChartYAxisDialog.h"
#include "views/viewdialogs/ViewSelectDialog.h"

#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRadioButton>
#include <QTest>

#include <qcustomplot.h>

namespace {

// The user's locale is German while the test runs.
class GermanLocale {
public:
    GermanLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanLocale() { QLocale::setDefault(m_previous); }
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

private:
    QLocale m_previous;
};

class ValueRangeLocale : public userpath::UserPathTest {
protected:
    app::ChartWindow* Chart()
    {
        for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
            if (auto* window = qobject_cast<app::ChartWindow*>(sub->widget()))
                return window;
        return nullptr;
    }
    // The count of digits in a text.
    static int Digits(const QString& text)
    {
        int digits = 0;
        for (const QChar c : text)
            digits += c.isDigit() ? 1 : 0;
        return digits;
    }
};

TEST_F(ValueRangeLocale, TheValueRangeDialogReadsAndShowsNumbersInTheUsersLocale)
{
    const GermanLocale german;
    // Closes whose range gives the axis ends with fractions.
    const long id = ImportTextSeries("ABC", "Date,Close\n01/02/2025,31.1083\n01/03/2025,40.0121\n"
                                            "01/06/2025,27.3377\n01/07/2025,44.0931\n01/08/2025,35.7\n");
    ASSERT_GT(id, 0);
    const userpath::DialogWatch fields = WhenOpens<CViewSelectDialog>(
        [](CViewSelectDialog& dialog) { userpath::Click(dialog.OkButton()); }, std::chrono::seconds(5));
    ASSERT_TRUE(ChoosePaneMenuItem(id, 1, views::CPortfolioTreeWindow::kCmdDisplayChartDialog));
    ASSERT_TRUE(userpath::WaitFor([&] { return Chart() != nullptr; }));
    CSeriesChartView& view = Chart()->View();
    ASSERT_TRUE(WaitUntilIdle());
    const auto [shownLow, shownHigh] = view.GetValueRange(0);

    QString from, to;
    const userpath::DialogWatch range = WhenOpens<CSeriesChartYAxisDialog>([&](CSeriesChartYAxisDialog& dialog) {
        from = dialog.FromEdit()->text();
        to = dialog.ToEdit()->text();
        userpath::Click(dialog.ConstantRadio());
        userpath::TypeInto(dialog.FromEdit(), "23,5");
        QTest::keyClick(dialog.FromEdit(), Qt::Key_Tab);
        userpath::TypeInto(dialog.ToEdit(), "50,25");
        QTest::keyClick(dialog.ToEdit(), Qt::Key_Tab);
        from += " | " + dialog.FromEdit()->text();
        to += " | " + dialog.ToEdit()->text();
        userpath::Click(userpath::ButtonNamed(dialog, "OK"));
    });
    // "Select Value Range..." from the menu of the value axis, as a right click there opens it.
    QCPAxisRect* rect = view.GetPlot()->axisRect(0);
    const QPoint axis(view.IsAxisRight() ? rect->rect().right() + 5 : rect->rect().left() - 5,
                      rect->rect().center().y());
    const std::unique_ptr<QMenu> menu = view.BuildContextMenu(axis);
    QAction* command = nullptr;
    for (QAction* action : menu->actions())
        if (action->data().toInt() == CSeriesChartView::kCmdSelectValueRange)
            command = action;
    ASSERT_NE(command, nullptr);
    command->trigger();
    ASSERT_TRUE(range.Ran());

    // Shown in the locale, to the digits a double holds (no 44,116499999999995).
    const QLocale locale;
    const QString shownFrom = from.section(" | ", 0, 0);
    const QString shownTo = to.section(" | ", 0, 0);
    EXPECT_LE(Digits(shownFrom), 15) << shownFrom.toStdString();
    EXPECT_LE(Digits(shownTo), 15) << shownTo.toStdString();
    EXPECT_FALSE(shownTo.contains('.')) << shownTo.toStdString();
    bool read = false;
    EXPECT_NEAR(locale.toDouble(shownTo, &read), shownHigh, 1e-9 * std::abs(shownHigh)) << shownTo.toStdString();
    EXPECT_TRUE(read) << shownTo.toStdString();
    EXPECT_NEAR(locale.toDouble(shownFrom, &read), shownLow, 1e-9 * std::max(1.0, std::abs(shownLow)));
    // What was typed stays as typed, and the axis takes it.
    EXPECT_EQ(from.section(" | ", 1, 1), "23,5");
    EXPECT_EQ(to.section(" | ", 1, 1), "50,25");
    EXPECT_EQ(view.GetValueRange(0), std::make_pair(23.5, 50.25));
    EXPECT_TRUE(view.GetValueAxisState(0).fixed);
}

} // namespace
