// The split adjustment of stored bars: prices and volumes through the last date change by the
// ratio, later bars stay, and a failure in the middle of the pass leaves the series as it was so
// that another try gives exactly the adjusted values once.

#include "database/portfolio/SplitAdjustment.h"
#include "dialogs/data/series/SplitAdjustFieldsPage.h"
#include "dialogs/data/series/SplitAdjustSheet.h"
#include "dialogs/data/series/SplitAdjustValuePage.h"
#include "foundation/AppServices.h"
#include "foundation/time/Period.h"

#include "DataDialogFixture.h"
#include "EntryWalk.h"
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

namespace {

using database::AdjustSeriesForSplit;
using database::ReadSplitFields;
using foundation::DateTime;

class SplitAdjustmentTest : public datatest::DataDialogFixture {
protected:
    void SetUp() override
    {
        DataDialogFixture::SetUp();
        m_series = makeSeries("SPLT");
    }
    // Closes 10, 11, 12, 13 from Monday 4 January 2010; volume 100 each; the first bar without a
    // low and with an open interest of 7.
    long makeSeries(const std::string& ticker)
    {
        const long id =
            addSeries(ticker, foundation::kPeriodDaily,
                      {DateTime(2010, 1, 4), DateTime(2010, 1, 5), DateTime(2010, 1, 6), DateTime(2010, 1, 7)});
        m_db.Connection()->Exec("UPDATE \"Data Series:" + std::to_string(id) +
                                "\" SET [Open Interest] = 7, [Low] = NULL WHERE [Close] = 10");
        return id;
    }
    std::string bars()
    {
        return rows("SELECT [Open], [High], [Low], [Close], [Volume], [Open Interest] FROM \"Data Series:" +
                    std::to_string(m_series) + "\" ORDER BY [Date]");
    }
    long m_series = 0;
};

TEST_F(SplitAdjustmentTest, PriceVolumeAndOtherFieldsAreToldApartByName)
{
    const database::SplitFields fields = ReadSplitFields(m_db, m_series);
    auto names = [this](const CIDList& ids) {
        std::string out;
        for (long id : ids)
            out += m_db.GetQualifiedFieldName(id, true, false) + " ";
        return out;
    };
    EXPECT_EQ(names(fields.price), "Close Open High Low ");
    EXPECT_EQ(names(fields.volume), "Volume ");
    EXPECT_EQ(names(fields.other), "Open Interest ");
}

TEST_F(SplitAdjustmentTest, RatioChangesPricesAndVolumesThroughTheLastDateOnly)
{
    struct Case {
        long newShares;
        long oldShares;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {2, 1,
         "5.0|5.0||5.0|200.0|7.0\n5.5|5.5|5.5|5.5|200.0|0.0\n12.0|12.0|12.0|12.0|100.0|0.0\n"
         "13.0|13.0|13.0|13.0|100.0|0.0\n"},
        {1, 2,
         "20.0|20.0||20.0|50.0|7.0\n22.0|22.0|22.0|22.0|50.0|0.0\n12.0|12.0|12.0|12.0|100.0|0.0\n"
         "13.0|13.0|13.0|13.0|100.0|0.0\n"},
    };
    for (const Case& c : cases) {
        m_series = makeSeries("S" + std::to_string(c.newShares) + std::to_string(c.oldShares));
        const database::SplitFields fields = ReadSplitFields(m_db, m_series);
        EXPECT_TRUE(AdjustSeriesForSplit(m_db, m_series, fields, DateTime(2010, 1, 5), c.newShares, c.oldShares));
        EXPECT_EQ(bars(), c.expected) << c.newShares << " for " << c.oldShares << ::testing::PrintToString(messages());
        EXPECT_EQ(m_services.writers[m_series], 0) << "the lock is given back";
        EXPECT_EQ(m_services.seriesChanges[m_series], 0);
    }
}

TEST_F(SplitAdjustmentTest, FailureMidPassLeavesTheSeriesAndARetryIsExact)
{
    const std::string before = bars();
    const database::SplitFields fields = ReadSplitFields(m_db, m_series);
    const std::string table = "\"Data Series:" + std::to_string(m_series) + "\"";
    // The second bar refuses its update after the first was already written.
    m_db.Connection()->Exec("CREATE TRIGGER refuse BEFORE UPDATE ON " + table +
                            " WHEN old.[Close] = 11 BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_FALSE(AdjustSeriesForSplit(m_db, m_series, fields, DateTime(2010, 1, 7), 2, 1));
    EXPECT_EQ(bars(), before);
    EXPECT_EQ(m_services.writers[m_series], 0);

    m_db.Connection()->Exec("DROP TRIGGER refuse");
    EXPECT_TRUE(AdjustSeriesForSplit(m_db, m_series, fields, DateTime(2010, 1, 7), 2, 1));
    EXPECT_EQ(rows("SELECT [Close], [Volume] FROM " + table + " ORDER BY [Date]"),
              "5.0|200.0\n5.5|200.0\n6.0|200.0\n6.5|200.0\n");

    m_services.refuseWrite = true;
    EXPECT_FALSE(AdjustSeriesForSplit(m_db, m_series, fields, DateTime(2010, 1, 7), 2, 1)) << "series locked";
    EXPECT_EQ(rows("SELECT [Close] FROM " + table + " ORDER BY [Date] LIMIT 1"), "5.0\n");
}

} // namespace

namespace {

using dialogs::CSplitAdjustSheet;
using Answer = dialogs::DialogServices::Answer;

TEST_F(SplitAdjustmentTest, WizardRefusesAnEvenRatioAndAdjustsTheChosenFields)
{
    CSplitAdjustSheet sheet(m_host, m_series, DateTime(2010, 1, 5), 2, 2);
    sheet.show();
    dialogs::CSplitAdjustValuePage* values = sheet.ValuePage();
    EXPECT_FALSE(values->ReimportRadio()->isEnabled()) << "no source and no file to import again from";
    EXPECT_TRUE(values->ManualRadio()->isChecked());
    EXPECT_FALSE(sheet.PressNext());
    EXPECT_EQ(m_host.boxes.Boxes().back().text, "A 2-for-2 split does not require adjustment.");
    values->OldSharesEdit()->setText("-3");
    emit values->OldSharesEdit()->editingFinished();
    EXPECT_EQ(values->OldSharesEdit()->text(), "1");
    ASSERT_TRUE(sheet.PressNext());

    dialogs::CSplitAdjustFieldsPage* fields = sheet.FieldsPage();
    auto shown = [&](int which) {
        std::string out;
        for (int i = 0; i < fields->List(which)->count(); ++i)
            out += fields->List(which)->item(i)->text().toStdString() + ";";
        return out;
    };
    EXPECT_EQ(shown(0), "Close;Open;High;Low;");
    EXPECT_EQ(shown(1), "Volume;");
    EXPECT_EQ(shown(2), "Open Interest;");
    for (int which : {0, 1}) {
        fields->List(which)->selectAll();
        fields->Move(which, 2);
    }
    EXPECT_EQ(shown(0), "No fields selected.;");
    EXPECT_FALSE(sheet.PressFinish());
    EXPECT_EQ(titles().back(), "No Fields Selected");
    // Only the closes go back as prices.
    fields->List(2)->clearSelection();
    fields->List(2)->findItems("Close", Qt::MatchExactly).front()->setSelected(true);
    fields->Move(2, 0);
    EXPECT_EQ(shown(0), "Close;");
    EXPECT_TRUE(sheet.PressFinish());
    EXPECT_TRUE(sheet.Adjusted());
    // The wizard closes with a word of what it changed.
    EXPECT_EQ(titles().back(), "Split Adjustment Complete");
    EXPECT_EQ(m_host.boxes.Boxes().back().text,
              "The data through " + foundation::App().FormatDate(DateTime(2010, 1, 5), 0) +
                  " was adjusted for the 2-for-1 split (1 price field, 0 volume fields).");
    EXPECT_EQ(rows("SELECT [Open], [Close], [Volume] FROM \"Data Series:" + std::to_string(m_series) +
                   "\" ORDER BY [Date] LIMIT 3"),
              "10.0|5.0|100.0\n11.0|5.5|100.0\n12.0|12.0|100.0\n");
}

// The split's share counts, walked as the wizard shows them: what their column cannot hold is
// refused by name at Next and nothing is adjusted.
TEST_F(SplitAdjustmentTest, TheShareCountsRefuseWhatTheirColumnCannotHold)
{
    CSplitAdjustSheet sheet(m_host, m_series, DateTime(2010, 1, 5), 2, 1);
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    dialogs::CSplitAdjustValuePage* values = sheet.ValuePage();
    const std::vector<std::string> walked = entrywalk::ExpectRefusals(
        values, m_host.boxes,
        [&sheet, values] {
            sheet.PressNext();
            return sheet.ActivePage() != values;
        },
        [this] { return entrywalk::Snapshot(m_db); });
    EXPECT_EQ(walked, (std::vector<std::string>{"New shares", "Old shares"}));
    EXPECT_FALSE(sheet.Adjusted());
}

TEST_F(SplitAdjustmentTest, TheReimportMethodQueuesTheWholeRangeFromTheSourceOrTheLastFile)
{
    // From the series' data source, into the group it is in (none: the portfolio).
    m_db.Connection()->Exec("UPDATE [Data] SET [Data Source ID] = 2 WHERE [Data ID] = " + std::to_string(m_series));
    {
        CSplitAdjustSheet sheet(m_host, m_series, DateTime(2010, 1, 5), 2, 1);
        sheet.show();
        dialogs::CSplitAdjustValuePage* values = sheet.ValuePage();
        ASSERT_TRUE(values->ReimportRadio()->isChecked()) << "a series with a source starts on the re-import";
        EXPECT_FALSE(values->NewSharesEdit()->isEnabled());
        m_host.boxes.QueueAnswer(Answer::Cancel);
        EXPECT_FALSE(sheet.PressFinish());
        EXPECT_TRUE(m_host.m_queuedImports.empty()) << "Cancel stays and starts nothing";
        m_host.boxes.QueueAnswer(Answer::Ok);
        EXPECT_TRUE(sheet.PressFinish());
        EXPECT_EQ(m_host.boxes.Boxes().back().title, "Re-import Data For SPLT");
        EXPECT_EQ(m_host.boxes.Boxes().back().text,
                  "Orvanta will re-import the data for SPLT from 01/04/2010 to 01/07/2010.\n\nNote: If this entire "
                  "date range is not available from the current data source,\na message may indicate further "
                  "adjustment is required for older data in your portfolio.\nIf this occurs, use the manual "
                  "adjustment option for the remaining data.");
        EXPECT_EQ(m_host.m_queuedImports,
                  std::vector<std::string>{"group 1 source 2 SPLT " + std::to_string(foundation::kPeriodDaily) +
                                           " 2010-01-04..2010-01-07"});
    }
    EXPECT_EQ(bars().substr(0, 4), "10.0") << "the stored bars wait for the import";

    // From the last file; a queue that refuses keeps the wizard open and says so.
    m_host.m_queuedImports.clear();
    m_db.Connection()->Exec("UPDATE [Data] SET [Data Source ID] = 0, [Last File Path] = '/data/splt.txt' WHERE "
                            "[Data ID] = " +
                            std::to_string(m_series));
    m_host.m_importsRefused = true;
    CSplitAdjustSheet sheet(m_host, m_series, DateTime(2010, 1, 5), 2, 1);
    sheet.show();
    dialogs::CSplitAdjustValuePage* values = sheet.ValuePage();
    EXPECT_TRUE(values->ManualRadio()->isChecked()) << "without a source the manual method comes first";
    ASSERT_TRUE(values->ReimportRadio()->isEnabled());
    values->ReimportRadio()->click();
    m_host.boxes.QueueAnswer(Answer::Ok);
    EXPECT_FALSE(sheet.PressFinish());
    const auto& boxes = m_host.boxes.Boxes();
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[boxes.size() - 2].title, "Re-importing Data From File");
    EXPECT_NE(boxes[boxes.size() - 2].text.find("from the file:\n\t/data/splt.txt\n\n"), std::string::npos);
    EXPECT_EQ(boxes.back().title, "Import Could Not Be Started");
    EXPECT_EQ(m_host.m_queuedImports,
              std::vector<std::string>{"group 1 file /data/splt.txt overwrite into " + std::to_string(m_series)});
}

} // namespace
