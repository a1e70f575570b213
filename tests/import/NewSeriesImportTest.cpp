// A text file imported into a new series takes its rows straight from the working copy into the
// value table; reading it into the import table first (the path of an existing series) must give
// the same portfolio, tree and messages for every kind of file.

#include "ImportFixture.h"

#include "import/request/ImportRequest.h"
#include "import/tree/ImportDataTreeNode.h"

#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

namespace {

using importtest::PortfolioFixture;

struct FileCase {
    const char* label;
    const char* fileName;
    const char* text;
};

// What one import leaves: every table of the portfolio row by row, the request's tree, the
// messages and what the rest of the program was told.
struct Outcome {
    bool created = false;
    std::string firstError;
    std::string tables;
    std::string tree;
    std::string messages;
    std::string notices;
    long importRows = -1; // rows of the import table after validation
};

class NewSeriesImportTest : public PortfolioFixture, public ::testing::WithParamInterface<FileCase> {
protected:
    Outcome import(const std::string& file, bool deferRows)
    {
        const auto dir = m_dir / (deferRows ? "direct" : "table first");
        std::filesystem::create_directories(dir);
        m_services.SetWorkDirectory(dir.string());
        m_services.ClearMessages();
        m_services.seriesNotices.clear();
        m_services.writers.clear();
        m_services.seriesChanges.clear();
        Outcome outcome;
        CUDBDatabase db;
        db.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);
        {
            CImportRequest request(1, &db);
            request.SetDeferTextRows(deferRows);
            outcome.created = request.CreateForFiles({file}, false, 0) && request.PrepareTextFiles();
            outcome.firstError = request.GetFirstError();
            const CImportDataTreeNode* top = request.GetTree()->GetFirstChild();
            if (top && !top->GetTargetName().empty())
                outcome.importRows = count(db, "SELECT count(*) FROM temp.\"" + top->GetTargetName() + "\"");
            if (outcome.created) {
                request.SetState(kRequestReady);
                request.Run(0);
            } else {
                request.SetState(kRequestFinished);
            }
            outcome.tree = dumpTree(request.GetTree());
        }
        outcome.tables = dumpTables(db);
        db.Close();
        for (const auto& m : m_services.Messages())
            outcome.messages += std::to_string(m.source) + "|" + std::to_string(m.type) + "|" +
                                std::to_string(m.flags) + "|" + std::to_string(m.dataId) + "|" +
                                withoutNumbers(m.text) + "\n";
        for (const auto& notice : m_services.seriesNotices)
            outcome.notices += std::to_string(notice.dataId) + ":" + std::to_string(notice.flags) + "\n";
        for (const auto& [id, locks] : m_services.writers)
            outcome.notices += "locks " + std::to_string(id) + ":" + std::to_string(locks) + "\n";
        for (const auto& [id, changes] : m_services.seriesChanges)
            outcome.notices += "changes " + std::to_string(id) + ":" + std::to_string(changes) + "\n";
        return outcome;
    }

    // The program-wide counters name import tables and working copies: each run has its own.
    static std::string withoutNumbers(std::string text)
    {
        text = std::regex_replace(text, std::regex("Import Data:[0-9]+"), "Import Data:#");
        // The statement a failure names is the one each path ran: a copy from the import table or
        // an insert of the file's rows.
        text = std::regex_replace(text, std::regex("\\(Operation = DBExec: INSERT INTO .*\\)"),
                                  "(Operation = DBExec: INSERT INTO ...)");
        return std::regex_replace(text, std::regex("IMP[0-9]+_[0-9]+"), "IMP#");
    }

    static long count(CUDBDatabase& db, const std::string& sql)
    {
        auto statement = db.Connection()->Prepare(sql);
        return statement->Step() ? static_cast<long>(statement->ColumnDouble(0)) : -1;
    }

    static std::string dumpTables(CUDBDatabase& db)
    {
        std::vector<std::string> names;
        {
            auto statement = db.Connection()->Prepare(
                "SELECT name FROM sqlite_master WHERE type = 'table' UNION ALL "
                "SELECT 'temp:' || name FROM sqlite_temp_master WHERE type = 'table' ORDER BY 1");
            while (statement->Step())
                names.emplace_back(statement->ColumnText(0));
        }
        std::ostringstream out;
        for (const std::string& name : names) {
            out << "[" << withoutNumbers(name) << "]\n";
            if (name.rfind("temp:", 0) == 0)
                continue;
            // The declared columns too: the value table's shape is part of the result.
            auto columns = db.Connection()->Prepare("SELECT name, type FROM pragma_table_info(?)");
            columns->BindText(1, name);
            while (columns->Step())
                out << " " << columns->ColumnText(0) << ":" << columns->ColumnText(1);
            out << "\n";
            auto rows = db.Connection()->Prepare("SELECT * FROM \"" + name + "\" ORDER BY rowid");
            while (rows->Step()) {
                for (int c = 0; c < rows->ColumnCount(); ++c)
                    out << (c ? "|" : "") << rows->ColumnText(c);
                out << "\n";
            }
        }
        return out.str();
    }

    static std::string dumpTree(const CImportDataTreeNode* node, int depth = 0)
    {
        if (!node)
            return {};
        std::ostringstream out;
        out << std::string(static_cast<size_t>(depth), ' ') << node->GetType() << " " << node->GetState() << " "
            << node->GetLabel() << " [" << node->GetText() << "] period " << node->data().periodicity << " target "
            << node->data().targetId << " note \"" << withoutNumbers(node->GetNote()) << "\" warnings "
            << node->GetWarnings().size() << "\n";
        for (int i = 0; i < node->GetChildCount(); ++i)
            out << dumpTree(node->GetChild(i), depth + 1);
        return out.str();
    }
};

TEST_P(NewSeriesImportTest, DirectCopyGivesWhatTheImportTableGives)
{
    const FileCase& file = GetParam();
    const std::string path = writeFile(file.fileName, file.text);
    const Outcome direct = import(path, true);
    const Outcome tableFirst = import(path, false);
    EXPECT_EQ(direct.created, tableFirst.created);
    EXPECT_EQ(direct.firstError, tableFirst.firstError);
    EXPECT_EQ(direct.tables, tableFirst.tables);
    EXPECT_EQ(direct.tree, tableFirst.tree);
    EXPECT_EQ(direct.messages, tableFirst.messages);
    EXPECT_EQ(direct.notices, tableFirst.notices);
    if (tableFirst.importRows > 0) {
        EXPECT_EQ(direct.importRows, 0) << "the rows stay in the working copy until the merge";
    }
}

const FileCase kNewSeriesFiles[] = {
    {"Daily", "msft.txt",
     "Date,Open,High,Low,Close,Volume\n01/02/2003,10,11,9,10.5,1200\n01/03/2003,10.5,11,10,10.75,1500\n"
     "01/06/2003,10.75,12,10.5,11.125,900\n01/07/2003,11,12,10,11.5,700\n"},
    {"FiveMinutes", "es.csv",
     "Date,Time,Open,High,Low,Close,Volume\n01/02/2003,0930,10,11,9,10.5,12\n01/02/2003,0935,10.5,11,10,10.75,15\n"
     "01/02/2003,0940,10.75,12,10.5,11.125,9\n01/02/2003,0945,11,12,10,11.5,7\n01/02/2003,0950,11,12,10,11.5,7\n"},
    {"DuplicateDate", "ibm.csv", "Date,Close\n01/03/2003,1\n01/07/2003,2\n01/07/2003,3\n"},
    {"EmptyRecords", "aa.csv",
     "Date,Open,Close,Volume\n01/02/2003,1,2,100\n01/03/2003,,,\n01/06/2003,3,4,\n01/07/2003,,,\n"},
    {"EmptyRecordOnARepeatedDate", "ab.csv", "Date,Open,Close\n01/02/2003,1,2\n01/03/2003,,\n01/03/2003,3,4\n"},
    {"NoHeader", "nohdr.txt",
     "01/02/2003,10,11,9,10.5,1200\n01/03/2003,10.5,11,10,10.75,1500\n"
     "01/06/2003,10.75,12,10.5,11.125,900\n"},
    {"DecimalComma", "dax.csv",
     "Date;Open;High;Low;Close\n20.01.2003;10,5;11,25;9,75;10,5\n21.01.2003;10,5;11;10;10,75\n"
     "22.01.2003;10,75;12;10,5;11,125\n"},
    {"DateNotFirstAndATextColumn", "txt.csv",
     "Close,Comment,Date\n1,first,01/02/2003\n2,,01/03/2003\n3,\"a, b\",01/06/2003\n"},
    {"BlankLinesAndDescendingDates", "desc.csv",
     "Date,Close\n\n01/09/2003,4\n01/08/2003,3\n\n01/07/2003,2\n01/06/2003,1\n"},
    {"Weekly", "wk.csv", "Date,Close\n01/03/2003,1\n01/10/2003,2\n01/17/2003,3\n01/24/2003,4\n01/31/2003,5\n"},
    {"UnreadableDate", "bad.csv", "Date,Close\n01/02/2003,1\n01/03/2003,2\n13/45/2003,3\n01/07/2003,4\n"},
    {"Seconds", "sec.csv", "Date,Time,Close\n01/02/2003,09:30:01,1\n01/02/2003,09:30:02,2\n01/02/2003,09:30:03,3\n"},
    {"HeaderOnly", "none.csv", "Date,Open,Close\n"},
    {"UnreadableNumbers", "num.csv", "Date,Open,Close\n01/02/2003,1,x\n01/03/2003,y,z\n01/06/2003,2,3\n"},
    {"DateUnderAnotherHeading", "td.csv", "Trade Date,Close\n01/02/2003,1\n01/03/2003,2\n01/06/2003,3\n"},
    {"StrayAndTotalLines", "st.csv",
     "Date,Open,Close\n01/02/2003,1,2\nTrading halted\n01/03/2003,3,4\n01/06/2003,5,6\nTotal,9,12\n"},
    {"FieldTooMany", "tm.csv",
     "Date,Open,Close\n01/02/2003,1,2\n01/03/2003,1,234.5,6\n01/06/2003,5,6\n01/07/2003,7,8\n"},
    {"ReservedHeader", "rh.csv", "Date,sqlite_open,Close\n01/02/2003,1,2\n01/03/2003,3,4\n01/06/2003,5,6\n"},
};

INSTANTIATE_TEST_SUITE_P(Files, NewSeriesImportTest, ::testing::ValuesIn(kNewSeriesFiles),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.label; });

} // namespace
