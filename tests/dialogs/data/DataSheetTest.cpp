// The data-series sheet: renaming and its notice, the ticker refusals, the market-type question,
// the pending-changes question on closing, and field notices that reload the fields page once.

#include "dialogs/data/series/DataSheet.h"
#include "BuildDir.h"
#include "DataDialogFixture.h"
#include "database/common/MarketType.h"
#include "dialogs/common/daterange/DateRangeDialogs.h"
#include "dialogs/data/groups/GroupDialog.h"
#include "dialogs/data/groups/GroupSheet.h"
#include "dialogs/data/series/DataCreateDialog.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataFieldsPage.h"
#include "dialogs/data/series/DataNamePage.h"
#include "foundation/time/Period.h"
#include "userpath/UserPath.h"
#include "views/panes/portfolio/PortfolioTreeModel.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace {

using dialogs::CDataDialog;
using dialogs::CDataSheet;
using Answer = dialogs::DialogServices::Answer;
using Notice = datatest::RecordingHost::Notice;

class DataSheetTest : public datatest::DataDialogFixture {
protected:
    std::string dataRow(long id)
    {
        return rows("SELECT [Name], [Ticker], [Exchange ID], [Flags] FROM [Data] WHERE [Data ID] = " +
                    std::to_string(id));
    }
};

// The sheet as the user opens it: Properties on the series' row of the portfolio pane, over
// series imported through the wizard.
class DataSheetFromThePane : public userpath::UserPathTest {
protected:
    // The series' name and ticker as stored.
    std::string nameAndTicker(long id)
    {
        return ReadRow("SELECT [Name], [Ticker] FROM [Data] WHERE [Data ID] = ?", std::to_string(id));
    }
    std::vector<std::string> titles()
    {
        std::vector<std::string> shown;
        for (const auto& box : Dialogs().Boxes())
            shown.push_back(box.title);
        return shown;
    }
    // Opens the series' properties from the pane and answers the sheet with the script.
    void openProperties(long id, std::function<void(CDataDialog&)> script)
    {
        const userpath::DialogWatch sheet = WhenOpens<CDataDialog>(std::move(script));
        ASSERT_TRUE(ChoosePaneMenuItem(id, 1, views::CPortfolioTreeWindow::kCmdProperties));
        EXPECT_TRUE(sheet.Ran());
        ASSERT_TRUE(WaitUntilIdle());
    }
    static std::string paneText(userpath::UserProgram& user, long id)
    {
        const int row = user.PortfolioRow(id, 1);
        return row < 0 ? "<no row>" : user.PortfolioTree().Model().Row(row).tree.text;
    }
};

constexpr const char* kDailyBars = "Date,Open,High,Low,Close,Volume\n01/06/2025,10,11,9,10.5,1000\n"
                                   "01/07/2025,10.5,12,10,11.5,1200\n01/08/2025,11.5,12,11,11.75,900\n";
constexpr const char* kWeeklyBars = "Date,Close\n01/03/2025,1\n01/10/2025,2\n01/17/2025,3\n01/24/2025,4\n"
                                    "01/31/2025,5\n";

TEST_F(DataSheetFromThePane, RenameIsStoredAnnouncedAndCaptioned)
{
    const long id = ImportTextSeries("ABC", kWeeklyBars);
    ASSERT_GT(id, 0);
    const std::string importedName = nameAndTicker(id).substr(0, nameAndTicker(id).find('|'));
    openProperties(id, [&](CDataDialog& dialog) {
        EXPECT_TRUE(dialog.windowTitle().startsWith(QString::fromStdString("Modify Data Series: " + importedName)))
            << dialog.windowTitle().toStdString();
        EXPECT_TRUE(dialog.windowTitle().contains("Weekly")) << dialog.windowTitle().toStdString();
        dialogs::CDataNamePage& page = *dialog.Sheet().NamePage();
        ASSERT_EQ(dialog.Sheet().ActivePage(), &page);
        EXPECT_FALSE(page.ApplyButton()->isEnabled());
        userpath::TypeInto(page.NameEdit(), "  Alpha Beta  ");
        EXPECT_TRUE(page.ApplyButton()->isEnabled());
        userpath::Click(page.ApplyButton());
        EXPECT_EQ(nameAndTicker(id), "Alpha Beta|ABC");
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Modify Data Series: Alpha Beta");
        EXPECT_FALSE(page.ApplyButton()->isEnabled());
        userpath::Click(dialog.CloseButton());
    });
    EXPECT_TRUE(titles().empty()) << ::testing::PrintToString(titles());
    // Announced: the pane shows the new name.
    EXPECT_NE(paneText(*this, id).find("Alpha Beta"), std::string::npos) << paneText(*this, id);
}

TEST_F(DataSheetFromThePane, TickerOfAnotherSeriesIsRefusedButAnotherPeriodicityIsFree)
{
    const long id = ImportTextSeries("ABC", kDailyBars);
    ASSERT_GT(ImportTextSeries("XYZ", kDailyBars), 0);
    ASSERT_GT(ImportTextSeries("WWW", kWeeklyBars), 0);
    ASSERT_GT(id, 0);
    const userpath::PortfolioSnapshot before = SnapshotPortfolio();
    openProperties(id, [&](CDataDialog& dialog) {
        dialogs::CDataNamePage& page = *dialog.Sheet().NamePage();
        userpath::TypeInto(page.TickerEdit(), "XYZ");
        userpath::Click(page.ApplyButton());
        EXPECT_EQ(titles(), std::vector<std::string>{"Duplicate Ticker Name"});
        EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio())) << "a refused save changes nothing";
        EXPECT_TRUE(page.HasPendingChanges());

        userpath::TypeInto(page.TickerEdit(), "WWW");
        Dialogs().QueueAnswer(Answer::No); // "Ticker Name Changed"
        userpath::Click(page.ApplyButton());
        EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio())) << "No to the question changes nothing";
        Dialogs().QueueAnswer(Answer::Yes);
        userpath::Click(page.ApplyButton());
        EXPECT_EQ(nameAndTicker(id).substr(nameAndTicker(id).find('|')), "|WWW");
        EXPECT_EQ(titles(),
                  (std::vector<std::string>{"Duplicate Ticker Name", "Ticker Name Changed", "Ticker Name Changed"}));

        // A ticker that only names itself is no duplicate; empty and invalid names are refused.
        const userpath::PortfolioSnapshot renamed = SnapshotPortfolio();
        userpath::TypeInto(page.TickerEdit(), "");
        userpath::Click(page.ApplyButton());
        EXPECT_TRUE(userpath::SameTables(renamed, SnapshotPortfolio()));
        // Closing with the refused edit pending: not kept.
        Dialogs().QueueAnswer(Answer::No);
        userpath::Click(dialog.CloseButton());
    });
    EXPECT_EQ(nameAndTicker(id).substr(nameAndTicker(id).find('|')), "|WWW");
}

TEST_F(DataSheetFromThePane, ClosingWithPendingEditsAsksWithoutCancel)
{
    const long id = ImportTextSeries("ABC", kDailyBars);
    ASSERT_GT(id, 0);
    const userpath::PortfolioSnapshot before = SnapshotPortfolio();
    openProperties(id, [&](CDataDialog& dialog) {
        userpath::TypeInto(dialog.Sheet().NamePage()->NameEdit(), "Dropped");
        Dialogs().QueueAnswer(Answer::No);
        userpath::Click(dialog.CloseButton());
        EXPECT_FALSE(dialog.isVisible());
    });
    ASSERT_EQ(Dialogs().Boxes().size(), 1u);
    EXPECT_EQ(Dialogs().Boxes()[0].title, "Changes Pending");
    EXPECT_EQ(Dialogs().Boxes()[0].buttons, dialogs::DialogServices::Buttons::YesNo);
    EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio())) << "No keeps nothing";

    openProperties(id, [&](CDataDialog& dialog) {
        userpath::TypeInto(dialog.Sheet().NamePage()->NameEdit(), "Kept");
        Dialogs().QueueAnswer(Answer::Yes);
        userpath::Click(dialog.CloseButton());
    });
    EXPECT_EQ(nameAndTicker(id), "Kept|ABC");

    // Leaving the page offers Cancel, which keeps it.
    openProperties(id, [&](CDataDialog& dialog) {
        userpath::TypeInto(dialog.Sheet().NamePage()->NameEdit(), "Stay");
        Dialogs().QueueAnswer(Answer::Cancel);
        EXPECT_FALSE(dialog.Sheet().SetActivePage(1));
        EXPECT_EQ(dialog.Sheet().ActivePage(), dialog.Sheet().NamePage());
        Dialogs().QueueAnswer(Answer::No);
        userpath::Click(dialog.CloseButton());
    });
    EXPECT_EQ(nameAndTicker(id), "Kept|ABC");
}

TEST_F(DataSheetTest, MarketTypeNeedingSettingsAsksAndStoresOnlyOnYes)
{
    const long id = addCloseSeries("ESZ5", foundation::kPeriodDaily);
    CDataDialog dialog(m_host, id, 0, 0, nullptr);
    dialogs::CDataNamePage& page = *dialog.Sheet().NamePage();
    // A series without a market type is offered "Unknown" first.
    ASSERT_EQ(page.MarketTypeList()->itemText(0), "Unknown");
    page.MarketTypeList()->setCurrentIndex(kMarketFutures);
    m_host.boxes.QueueAnswer(Answer::No); // "Change Market Type?"
    EXPECT_FALSE(page.SaveChanges());
    EXPECT_EQ(m_db.GetMarketType(id, 0), kMarketUnknown);
    EXPECT_TRUE(m_host.m_notices.empty());

    m_host.boxes.QueueAnswer(Answer::Yes);
    EXPECT_TRUE(page.SaveChanges());
    EXPECT_EQ(m_db.GetMarketType(id, 0), kMarketFutures);
    EXPECT_EQ(m_host.m_notices, (std::vector<Notice>{{id, 0, 0x200000}}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Change Market Type?", "Change Market Type?"}));
}

TEST_F(DataSheetTest, ExchangeChangedToNoneNeverSaves)
{
    const long exchange = m_db.GetDefaultExchangeId();
    ASSERT_NE(exchange, 0);
    const long id = addCloseSeries("ABC", foundation::kPeriodDaily, exchange);
    CDataDialog dialog(m_host, id, 0, 0, nullptr);
    dialogs::CDataNamePage& page = *dialog.Sheet().NamePage();
    QComboBox* list = page.ExchangeList();
    EXPECT_EQ(list->itemText(list->count() - 1), "<none or not listed>");
    EXPECT_EQ(list->findText("<Multiple Exchanges>"), -1);
    list->setCurrentIndex(list->count() - 1);
    int listRuns = 0;
    page.SetExchangeListRunner([&] { ++listRuns; });
    m_host.boxes.QueueAnswer(Answer::Yes);
    EXPECT_FALSE(page.SaveChanges());
    EXPECT_EQ(listRuns, 1);
    EXPECT_EQ(dataRow(id), "ABC|ABC|" + std::to_string(exchange) + "|0\n");
    EXPECT_EQ(titles(), std::vector<std::string>{"Define a New Exchange?"});
}

TEST_F(DataSheetTest, FieldNoticesOfTheSeriesReloadTheFieldsPageOnce)
{
    const long id = addCloseSeries("ABC", foundation::kPeriodDaily);
    const long other = addCloseSeries("XYZ", foundation::kPeriodDaily);
    const long mine =
        testsupport::PortfolioBuilder(m_db).AddField({.name = "Average", .dataId = id, .origin = kOriginFunction});
    const long theirs =
        testsupport::PortfolioBuilder(m_db).AddField({.name = "Average", .dataId = other, .origin = kOriginFunction});
    CDataDialog dialog(m_host, id, 0, dialogs::CDataSheet::kFieldsPage, nullptr);
    dialogs::CDataSheet& sheet = dialog.Sheet();
    dialogs::CDataFieldsPage& page = *sheet.FieldsPage();
    ASSERT_EQ(sheet.ActivePage(), &page);
    EXPECT_FALSE(page.NewButton()->isVisible()); // the field sheets are not offered here yet

    // Another series' field and notices that change nothing shown leave the page alone.
    sheet.OnFieldChanged({.fieldId = theirs, .flags = database::kChangeFieldValues});
    sheet.OnFieldChanged({.fieldId = mine, .flags = database::kChangeAnalysisReady});
    sheet.ApplyPendingUpdates();
    EXPECT_EQ(page.ReloadCount(), 0);

    sheet.OnFieldChanged({.fieldId = mine, .flags = database::kChangeFieldValues});
    sheet.OnFieldChanged({.fieldId = mine, .flags = database::kChangeFieldRenamed});
    sheet.ApplyPendingUpdates();
    sheet.ApplyPendingUpdates();
    EXPECT_EQ(page.ReloadCount(), 1);
}

TEST_F(DataSheetTest, RemoveSomeDataProposesTheFirstYearOrDayAndRemovesTheChosenBars)
{
    using foundation::DateTime;
    struct Case {
        const char* name;
        std::int32_t period;
        std::vector<DateTime> bars;
        DateTime proposedEnd;
        bool accept;
        const char* kept; // bars left, by count
    } cases[] = {
        {"daily: the first calendar year",
         foundation::kPeriodDaily,
         {DateTime(2023, 12, 28), DateTime(2023, 12, 29), DateTime(2024, 1, 2), DateTime(2024, 1, 3)},
         DateTime(2023, 12, 31),
         true,
         "2\n"},
        {"intraday: the first day",
         0x10005,
         {DateTime(2024, 1, 2, 9, 30), DateTime(2024, 1, 2, 9, 35), DateTime(2024, 1, 3, 9, 30)},
         DateTime(2024, 1, 2, 23, 59, 59),
         true,
         "1\n"},
        {"a year within the data ends at its last bar",
         foundation::kPeriodDaily,
         {DateTime(2024, 1, 2), DateTime(2024, 1, 3), DateTime(2024, 1, 4)},
         DateTime(2024, 1, 4),
         false,
         "3\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long id = addSeries("R" + std::to_string(n++), c.period, c.bars);
        CDataDialog dialog(m_host, id, 0, 0, nullptr);
        dialogs::CDataNamePage& page = *dialog.Sheet().NamePage();
        bool ran = false;
        page.SetRemoveDialogRunner([&](dialogs::CRemoveDateRangeDialog& remove) {
            ran = true;
            EXPECT_EQ(remove.m_firstAvailable.Value(), c.bars.front().Value());
            EXPECT_EQ(remove.m_lastAvailable.Value(), c.bars.back().Value());
            EXPECT_EQ(remove.m_selectedStart.Value(), c.bars.front().Value());
            EXPECT_NEAR(remove.m_selectedEnd.Value(), c.proposedEnd.Value(), 1e-6);
            if (!c.accept)
                return int(QDialog::Rejected);
            remove.show();
            remove.accept();
            return remove.result();
        });
        page.RemoveButton()->click();
        EXPECT_TRUE(ran);
        EXPECT_EQ(rows("SELECT count(*) FROM [" + CUDBSeriesTable::TableNameFor(id, 0) + "]"), c.kept);
        EXPECT_TRUE(titles().empty());
    }
}

TEST_F(DataSheetTest, AFailedRemovalIsReportedAndTheBarsStay)
{
    using foundation::DateTime;
    const long id = addSeries("R", foundation::kPeriodDaily, {DateTime(2023, 12, 29), DateTime(2024, 1, 2)});
    const std::string table = CUDBSeriesTable::TableNameFor(id, 0);
    m_db.Connection()->Exec("CREATE TRIGGER keep_bars BEFORE DELETE ON [" + table +
                            "] BEGIN SELECT RAISE(ABORT, 'kept'); END");
    CDataDialog dialog(m_host, id, 0, 0, nullptr);
    dialogs::CDataNamePage& page = *dialog.Sheet().NamePage();
    page.SetRemoveDialogRunner([](dialogs::CRemoveDateRangeDialog& remove) {
        remove.show();
        remove.accept();
        return remove.result();
    });
    page.RemoveButton()->click();
    EXPECT_EQ(titles(), std::vector<std::string>{"Remove Failed"});
    EXPECT_EQ(rows("SELECT count(*) FROM [" + table + "]"), "2\n");
}

TEST_F(DataSheetTest, DiagnosticButtonsShowOnlyInTheDiagnosticMode)
{
    const long id = addCloseSeries("ABC", foundation::kPeriodDaily);
    for (bool diagnostic : {false, true}) {
        m_host.diagnostic = diagnostic;
        CDataDialog dialog(m_host, id, 0, 0, nullptr);
        EXPECT_EQ(dialog.Sheet().NamePage()->DiagnosticBox()->isHidden(), !diagnostic);
    }
}

TEST_F(DataSheetTest, SheetsDrawForALookByEye)
{
    // Pictures of the series and group pages in build/test-artifacts (under Xvfb as well).
    const long id = addCloseSeries("ABC", foundation::kPeriodDaily);
    testsupport::PortfolioBuilder(m_db).AddField({.name = "Average", .dataId = id, .origin = kOriginFunction});
    std::filesystem::create_directories(testsupport::BuildDir() / "test-artifacts");
    auto save = [](QWidget& dialog, const std::string& name) {
        dialog.show();
        const QPixmap picture = dialog.grab();
        EXPECT_FALSE(picture.isNull());
        const std::string file = "test-artifacts/" + name + ".png";
        EXPECT_TRUE(picture.save(QString::fromStdString((testsupport::BuildDir() / file).string())));
    };
    CDataDialog series(m_host, id, 0, 0, nullptr);
    save(series, "series-sheet-1");
    ASSERT_TRUE(series.Sheet().SetActivePage(1));
    save(series, "series-sheet-2");
    portfoliorows::AddField(m_db, {.dataId = id, .name = "Crossing Signal", .type = 40});
    portfoliorows::Insert(m_db, "Data Views",
                          {{"Data ID", foundation::DbValue(id)},
                           {"Name", foundation::DbValue(std::string("Wide"))},
                           {"Source", foundation::DbValue(1)}});
    const long average = portfoliorows::ScalarLong(m_db, "SELECT [Field ID] FROM [Fields]", "[Name] = 'Average'", {});
    for (const char* name : {"Next Close", "Next Close (fast)"}) {
        const long predicted = portfoliorows::AddField(
            m_db, {.dataId = id, .name = name, .origin = kOriginPrediction | kOriginHasInputs, .outputOrder = 1});
        portfoliorows::AddInput(m_db, predicted, average, 0, -1);
        portfoliorows::Insert(m_db, "Field Analysis",
                              {{"Field ID", foundation::DbValue(predicted)},
                               {"Subset", foundation::DbValue(2)},
                               {"Samples:0", foundation::DbValue(250)},
                               {"Error:0", foundation::DbValue(0.0123)},
                               {"Correlation:0", foundation::DbValue(0.81)},
                               {"Correct Direction:0", foundation::DbValue(0.634)}});
    }
    portfoliorows::AddField(m_db, {.dataId = id, .name = "Unfinished", .origin = kOriginPrediction, .processing = 2});
    for (int index :
         {CDataSheet::kTradingPage, CDataSheet::kPredictionsPage, CDataSheet::kSignalsPage, CDataSheet::kViewsPage}) {
        ASSERT_TRUE(series.Sheet().SetActivePage(series.Sheet().PageAt(index)));
        save(series, "series-sheet-" + std::to_string(index + 1));
    }
    dialogs::CDataCreateDialog create(m_host, 1, nullptr);
    save(create, "create-series");
    dialogs::CGroupDialog group(m_host, 1, 0, nullptr);
    for (int page = 0; page < group.Sheet().PageCount(); ++page) {
        ASSERT_TRUE(group.Sheet().SetActivePage(page));
        save(group, "group-sheet-" + std::to_string(page + 1));
    }
    EXPECT_TRUE(m_host.boxes.Boxes().empty());
}

} // namespace
