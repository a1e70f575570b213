// Modify Optimization Range as its hosts open it, with a size in Bars typed into "Overall Size":
// the prediction wizard's Training Range and the multi-field dialog's Adjust Range (the signal
// optimisation dialog's is in EntryExitOptimisationTest). The size shows the range's bars, and a
// count typed there sets a range of that many bars.

#include "BuildDir.h"
#include "app/frame/FrameCommands.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataFieldsPage.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/fields/signal/MultiFieldDialog.h"
#include "dialogs/optimisation/OptimizationRangeDialog.h"
#include "userpath/UserPath.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kTypedBars = 100;

// What the dialog showed before and after the count was typed.
struct SizeSeen {
    std::string before;
    std::string after;
    long setBars = -1; // the approximate sizes of the three sets, added
};

// In the open dialog: Bars chosen, the count typed, the edit left with Tab.
SizeSeen TypeBarCount(dialogs::COptimizationRangeDialog& range)
{
    QApplication::setActiveWindow(&range);
    const auto& h = range.GetControls();
    SizeSeen seen;
    seen.before = h.sizeEdit->text().toStdString();
    userpath::ChooseItem(h.unitCombo, "Bars");
    h.sizeEdit->setFocus(Qt::TabFocusReason);
    userpath::TypeInto(h.sizeEdit, QString::number(kTypedBars));
    QTest::keyClick(h.sizeEdit, Qt::Key_Tab);
    seen.after = h.sizeEdit->text().toStdString();
    const auto& c = range.GetWidgets();
    seen.setBars = c.trainingSize->text().toLong() + c.crossValSize->text().toLong() + c.testingSize->text().toLong();
    // The dialog as the user sees it (build/test-artifacts/optimisation-range-bars.png, for a look by eye).
    const std::filesystem::path artifacts = testsupport::BuildDir() / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    range.grab().save(QString::fromStdString((artifacts / "optimisation-range-bars.png").string()));
    return seen;
}

class RangeSizeInBars : public userpath::UserPathTest {
protected:
    void ExpectTyped(const SizeSeen& seen)
    {
        EXPECT_NE(seen.before, "n/a") << "the size of the range as it opened";
        EXPECT_GT(std::atol(seen.before.c_str()), kTypedBars);
        EXPECT_EQ(seen.after, std::to_string(kTypedBars));
        EXPECT_EQ(seen.setBars, kTypedBars) << "the range holds the bars typed";
    }
};

TEST_F(RangeSizeInBars, FromThePredictionWizardsTrainingRange)
{
    const long acme = SeriesId("ACMX");
    ASSERT_GT(acme, 0);
    SizeSeen seen;
    userpath::PredictionAnswers answers;
    answers.range = userpath::PredictionAnswers::Range{};
    answers.range->more = [&](dialogs::COptimizationRangeDialog& range) { seen = TypeBarCount(range); };
    EXPECT_GT(MakePrediction(acme, answers, GroupId("Stocks")), 0);
    ExpectTyped(seen);
}

TEST_F(RangeSizeInBars, FromTheMultiFieldDialogsAdjustRange)
{
    const long acme = SeriesId("ACMX");
    const long stocks = GroupId("Stocks");
    ASSERT_GT(acme, 0);
    SizeSeen seen;
    bool multi = false;
    const userpath::DialogWatch properties = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(dialog.Sheet().SetActivePage(dialogs::CDataSheet::kFieldsPage));
        auto& page = *static_cast<dialogs::CDataFieldsPage*>(dialog.Sheet().ActivePage());
        dialogs::CSelectionTreeCtrl& tree = *page.Tree();
        QTreeWidgetItem* system = tree.FindItem("MA Crossover 10/30");
        QTreeWidgetItem* average = tree.FindItem("SMA 20");
        ASSERT_NE(system, nullptr);
        ASSERT_NE(average, nullptr);
        // The system clicked, the average added with Ctrl.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualItemRect(system).center());
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::ControlModifier, tree.visualItemRect(average).center());
        const userpath::DialogWatch fields =
            WhenOpens<dialogs::CMultiFieldDialog>([&](dialogs::CMultiFieldDialog& several) {
                multi = true;
                userpath::Click(several.RangeBox());
                const userpath::DialogWatch range = WhenOpens<dialogs::COptimizationRangeDialog>(
                    [&](dialogs::COptimizationRangeDialog& r) {
                        seen = TypeBarCount(r);
                        userpath::Click(userpath::ButtonNamed(r, "Done"));
                    });
                EXPECT_TRUE(userpath::Click(several.AdjustButton()));
                EXPECT_TRUE(range.Ran());
                several.reject();
            });
        EXPECT_TRUE(userpath::Click(page.ModifyButton()));
        EXPECT_TRUE(fields.Ran());
        userpath::Click(dialog.CloseButton());
    });
    ASSERT_TRUE(ChoosePaneMenuItem(acme, stocks, views::CPortfolioTreeWindow::kCmdProperties));
    EXPECT_TRUE(properties.Ran());
    ASSERT_TRUE(multi);
    ExpectTyped(seen);
}

} // namespace
