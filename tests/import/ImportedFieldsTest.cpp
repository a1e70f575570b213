// The fields an import gives a series: the "Date" field that its analyses run on, field names
// capitalised letter by letter (not byte by byte), and a column of numbers with an unreadable cell
// among the first lines imported with that cell empty (as a script's ImportDataFromFile meets it).

#include "ImportFixture.h"

#include "database/common/FieldTypes.h"
#include "import/ImportServices.h"
#include "import/manager/ImportManager.h"
#include "import/request/ImportRequest.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using importtest::PortfolioFixture;

class ImportedFieldsTest : public PortfolioFixture {
protected:
    // Imports the file as the import wizard's request does; false when the request refuses it.
    bool importFile(const std::string& name, const std::string& text)
    {
        CImportRequest request(1, &m_db);
        if (!request.CreateForFiles({writeFile(name, text)}, false, 0))
            return false;
        request.SetState(kRequestReady);
        request.Run(0);
        return true;
    }
    long series(const std::string& ticker) { return m_db.FindOrAddSeries(ticker, 0x20001, false); }
    // "name|type|origin" of the series' fields in the order they were made; names compared as
    // stored, letter case included.
    std::vector<std::string> fields(long dataId)
    {
        std::vector<std::string> out;
        for (const auto& row : query("SELECT [Name], [Type], [Origin Flags] FROM [Fields] WHERE [Data ID] = " +
                                     std::to_string(dataId) + " ORDER BY [Field ID]"))
            out.push_back(row[0] + "|" + row[1] + "|" + row[2]);
        return out;
    }
};

TEST_F(ImportedFieldsTest, ANewSeriesGetsItsDateFieldWhateverTheDateColumnIsHeaded)
{
    const std::string bars = "01/02/2003,10,10.5\n01/03/2003,10.5,10.75\n01/06/2003,10.75,11.125\n";
    ASSERT_TRUE(importFile("ddd.csv", "Date,Open,Close\n" + bars));
    ASSERT_TRUE(importFile("ttt.csv", "Trade Date,Open,Close\n" + bars));
    for (const char* ticker : {"DDD", "TTT"}) {
        const long id = series(ticker);
        ASSERT_GT(id, 0) << ticker << ::testing::PrintToString(messages());
        EXPECT_EQ(fields(id), (std::vector<std::string>{"Date|10|1", "Open|30|1", "Close|30|1"})) << ticker;
        EXPECT_GT(m_db.FindSeriesFieldId(id, "Date", true), 0) << ticker;
        // The new bars have the buy-and-hold analysis of the date field queued.
        EXPECT_EQ(rows("SELECT [Processing Type] FROM [Fields] WHERE [Data ID] = " + std::to_string(id) +
                       " AND [Name] = 'Date'"),
                  std::to_string(kProcessAnalyzeSignal) + "\n")
            << ticker;
    }
    // A second import into the series finds the field and makes no other.
    ASSERT_TRUE(importFile("ddd.csv", "Date,Open,Close\n01/07/2003,11,11.5\n"));
    EXPECT_EQ(fields(series("DDD")), (std::vector<std::string>{"Date|10|1", "Open|30|1", "Close|30|1"}));
}

// A new series is marked as being created from the moment its row is written until its fields and
// values are in, so that clients do not find it half made; a later import into it marks nothing.
TEST_F(ImportedFieldsTest, ANewSeriesIsMarkedAsBeingCreatedUntilItsFieldsAreIn)
{
    std::vector<std::string> seen; // at each change of a series: "fields|being created"
    m_services.onBeginSeriesChange = [&](long long dataId) {
        seen.push_back(std::to_string(fields(static_cast<long>(dataId)).size()) + "|" +
                       (import::IsSeriesBeingCreated(static_cast<long>(dataId)) ? "creating" : "whole"));
    };
    const std::string bars = "01/02/2003,10,10.5\n01/03/2003,10.5,10.75\n";
    ASSERT_TRUE(importFile("nnn.csv", "Date,Open,Close\n" + bars));
    const long id = series("NNN");
    ASSERT_GT(id, 0) << ::testing::PrintToString(messages());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "0|creating") << "the row without its fields is being created";
    EXPECT_FALSE(import::IsSeriesBeingCreated(id)) << "whole after the import";

    seen.clear();
    ASSERT_TRUE(importFile("nnn.csv", "Date,Open,Close\n" + bars + "01/06/2003,10.75,11.125\n"));
    ASSERT_FALSE(seen.empty());
    for (const std::string& change : seen)
        EXPECT_EQ(change, "3|whole") << "an existing series is never being created";
    m_services.onBeginSeriesChange = nullptr;
}

TEST_F(ImportedFieldsTest, HeadersAreCapitalisedByLetterAndMatchTheirSynonymsInAnyCase)
{
    ASSERT_TRUE(importFile("eur.csv", "Datum,ERÖFFNUNG,schlußkurs,Högst,lägsta,Ümsatz Öre\n"
                                      "01/02/2003,10,10.5,11,9,100\n01/03/2003,10.5,10.75,11,10,200\n"
                                      "01/06/2003,10.75,11.125,12,10.5,300\n"));
    const long id = series("EUR");
    ASSERT_GT(id, 0) << ::testing::PrintToString(messages());
    EXPECT_EQ(fields(id), (std::vector<std::string>{"Date|10|1", "Eröffnung|30|1", "Schlußkurs|30|1", "High|30|1",
                                                    "Low|30|1", "Ümsatz Öre|30|1"}));
}

TEST_F(ImportedFieldsTest, AnUnreadableCellAmongTheFirstLinesOfAScriptsFileLeavesOnlyThatCellEmpty)
{
    // 700 rows; the close of data line 5 cannot be read.
    std::string text = "Date,Open,Close\n";
    std::string closes;
    for (int row = 1; row <= 700; ++row) {
        const foundation::DateTime day(37623 + row);
        const std::string value = std::to_string(row);
        text += day.Format("%m/%d/%Y") + "," + value + "," + (row == 5 ? std::string("12.5x") : value) + "\n";
        closes += row == 5 ? "NULL\n" : value + ".0\n";
    }
    CImportManager manager(nullptr, &m_db);
    ASSERT_TRUE(manager.ImportDataFromFile(0, {writeFile("scr.csv", text)}, false, 0));
    manager.WaitForWorker();
    const long id = series("SCR");
    ASSERT_GT(id, 0) << ::testing::PrintToString(messages());
    EXPECT_EQ(rows("SELECT quote([Close]) FROM [Data Series:" + std::to_string(id) + "] ORDER BY [Date]"), closes);
    const std::vector<std::string> warnings = messages(foundation::kMessageWarning);
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
        return w.find("1 value could not be read") != std::string::npos;
    })) << ::testing::PrintToString(messages());
    const std::vector<std::string> all = messages();
    EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](const std::string& m) {
        return m.ends_with("- Import successful.");
    })) << ::testing::PrintToString(all);
    EXPECT_TRUE(manager.Shutdown(0, false));
}

TEST_F(ImportedFieldsTest, AColumnLeftOutIsNamedEvenWhenNobodyAskedAboutIt)
{
    // Text where numbers would be: the column is not imported, and the import says so.
    ASSERT_TRUE(importFile("txt.csv", "Date,Close,Comment\n01/02/2003,10,quiet day\n01/03/2003,11,news\n"
                                      "01/06/2003,12,more news\n"));
    const long id = series("TXT");
    ASSERT_GT(id, 0) << ::testing::PrintToString(messages());
    EXPECT_EQ(fields(id), (std::vector<std::string>{"Date|10|1", "Close|30|1"}));
    const std::vector<std::string> warnings = messages(foundation::kMessageWarning);
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
        return w.find("Column 3 (\"Comment\") was not imported.") != std::string::npos;
    })) << ::testing::PrintToString(messages());
}

} // namespace
