// The external data page of a quantiset application: entries are listed and bound to series of
// the portfolio; importing unresolved symbols shows the names taken from the quantiset before
// anything is downloaded and refuses names that are not bare tickers.

#include "SignalPageFixture.h"

#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/fields/signal/NewFieldSolutionDataPage.h"
#include "fieldmodel/edit/SolutionEdit.h"

#include <QListWidget>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

namespace {

using dialogs::CNewFieldSolutionDataPage;
using signaltest::Answer;
using signaltest::FieldPageId;
using signaltest::HostSheet;

// Checks the page that binds a quantiset's external entries to series of the portfolio and imports
// the ones still missing. Open puts the page on a sheet over the fixture's series with one entry
// for each name; the tests then work the tree and the buttons and read the bindings back through
// Solution. An import ends in one of two recording hosts: RecordingImport, set on the page itself,
// or ImportingHost, passed in through the field context. Neither downloads anything. Answers to
// the message boxes must be queued before the import button is clicked.
class RecordingImport : public import::SolutionImportHost {
public:
    bool ImportFromDataSource(long groupId, long sourceType, const std::vector<std::string>& symbols, std::int32_t,
                              const foundation::DateTime&, const foundation::DateTime&) override
    {
        calls.push_back({groupId, sourceType, symbols});
        return true;
    }
    struct Call {
        long groupId;
        long sourceType;
        std::vector<std::string> symbols;
    };
    std::vector<Call> calls;
};

// The frame's host as the program gives it: the page imports through it when nothing else is set.
class ImportingHost : public dialogs::FieldHost {
public:
    // This answer makes the page offer its import button; with a plain FieldHost the button stays
    // hidden.
    bool CanImportFromDataSource() override { return true; }
    bool ImportFromDataSource(long groupId, long sourceType, const std::vector<std::string>& symbols,
                              std::int32_t periodicity, const foundation::DateTime&,
                              const foundation::DateTime&) override
    {
        imports.push_back({groupId, sourceType, symbols});
        // Overwritten by each call, so it holds the periodicity of the latest import only.
        lastPeriodicity = periodicity;
        return queued;
    }
    std::vector<RecordingImport::Call> imports;
    std::int32_t lastPeriodicity = 0;
    // With false the call is still recorded but reports that the import was not started, which
    // leads the page to its failure message.
    bool queued = true;
};

class SolutionDataPage : public signaltest::SignalPageTest {
protected:
    // The page on a sheet over the series; with the recording import set unless the frame's host
    // is to be used.
    CNewFieldSolutionDataPage& Open(const std::vector<std::string>& names, dialogs::FieldHost* frame = nullptr)
    {
        dialogs::FieldContext context = Fields();
        // The context is a copy, so the fixture's own host is replaced for this sheet alone.
        if (frame)
            context.host = frame;
        m_sheet = std::make_unique<HostSheet>(false, context, 0, m_series, 0);
        CFieldEdit& edit = *m_sheet->GetFieldEdit();
        edit.m_solutionEdit = std::make_unique<CSolutionEdit>();
        for (const std::string& name : names) {
            auto entry = std::make_unique<CSolutionDataEdit>();
            entry->m_name = name;
            edit.m_solutionEdit->m_data.push_back(std::move(entry));
        }
        // Entries and mark are set before the page is added, so the page finds a finished solution
        // when it first fills its list.
        edit.m_solutionEdit->m_resolved = true;
        auto& page = m_sheet->Add<CNewFieldSolutionDataPage>(FieldPageId::NewSolutionData);
        // With a frame the page gets no import host of its own and has to go through the frame's.
        if (!frame)
            page.SetImportHost(&m_import);
        return page;
    }
    CSolutionEdit& Solution() { return *m_sheet->GetFieldEdit()->GetSolutionEdit(); }
    std::vector<std::string> Lines(QListWidget* list)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < list->count(); ++i)
            lines.push_back(list->item(i)->text().toStdString());
        return lines;
    }

    // The tree's item of the fixture's series.
    QTreeWidgetItem* SeriesItem(CNewFieldSolutionDataPage& page)
    {
        page.Tree()->expandAll();
        for (QTreeWidgetItemIterator it(page.Tree()); *it; ++it) {
            const dialogs::SelectionNode* node = page.Tree()->NodeOf(*it);
            // Other nodes can carry the same series id; a data id of 0 singles out the series
            // itself.
            if (node && node->data.seriesId == m_series && node->data.id == 0)
                return *it;
        }
        // Null when the series has no item in the tree, so a test should check it before
        // selecting.
        return nullptr;
    }

    // Owns the sheet and its pages. A further Open replaces it, which ends every page reference
    // taken before.
    std::unique_ptr<HostSheet> m_sheet;
    RecordingImport m_import;
};

TEST_F(SolutionDataPage, EntriesAreBoundToSelectedSeries)
{
    // Puts the series into a group so that the selection tree has an item for it.
    testsupport::PortfolioBuilder(m_db).AddToGroup(m_series, 1);
    auto& page = Open({"MSFT", "IBM"});
    // An unbound entry shows its name with nothing after the equals sign.
    EXPECT_EQ(Lines(page.Entries()), (std::vector<std::string>{"MSFT = ", "IBM = "}));
    QTreeWidgetItem* series = SeriesItem(page);
    ASSERT_NE(series, nullptr);
    page.Tree()->setCurrentItem(series);
    page.SelectButton()->click();
    EXPECT_EQ(Solution().m_data[0]->m_dataId, m_series);
    // "MSFT = AAA" is exactly ten characters; whatever the list shows after the series' name is
    // left open.
    EXPECT_EQ(Lines(page.Entries())[0].substr(0, 10), "MSFT = AAA");
    EXPECT_EQ(page.Entries()->currentRow(), 1) << "the next entry becomes current";

    // The item is looked up again, so the test does not depend on the first one surviving the
    // selection.
    page.Tree()->setCurrentItem(SeriesItem(page));
    page.SelectButton()->click();
    EXPECT_EQ(page.Entries()->currentRow(), 0) << "past the last entry the first is current again";

    auto& none = Open({});
    EXPECT_EQ(Lines(none.Entries()), std::vector<std::string>{"No external data required."});
}

TEST_F(SolutionDataPage, ImportShowsTheSymbolsFirstAndRefusesNonTickers)
{
    // The import takes its source type from the series. The 2 stored here comes back as sourceType
    // below; without a source the command ends with "Data Source Not Set".
    m_db.Execute("UPDATE [Data] SET [Data Source ID] = 2 WHERE [Data ID] = ?",
                 {foundation::DbValue(static_cast<std::int32_t>(m_series))});
    auto& page = Open({"MSFT", "X; rm -rf /", "../../etc"});
    // Answers are used in the order in which the boxes appear, so these three lines must follow
    // the page's own sequence.
    m_boxes.QueueAnswer(Answer::Yes); // import unresolved data
    m_boxes.QueueAnswer(Answer::Ok);  // the refused names
    m_boxes.QueueAnswer(Answer::Yes); // the list of symbols
    page.ImportButton()->click();
    ASSERT_EQ(m_boxes.Titles(), (std::vector<std::string>{"Import Unresolved Data?", "Symbols Not Imported",
                                                          "Import Unresolved Data?", "Import Started"}));
    EXPECT_NE(m_boxes.Boxes()[1].text.find("X; rm -rf /"), std::string::npos);
    // The list holds only the accepted symbol; the two refused names appear in the box before it.
    EXPECT_EQ(m_boxes.Boxes()[2].text, "The following symbols will be imported:\nMSFT\n\nContinue with the import?");
    ASSERT_EQ(m_import.calls.size(), 1u);
    EXPECT_EQ(m_import.calls[0].symbols, std::vector<std::string>{"MSFT"});
    EXPECT_EQ(m_import.calls[0].sourceType, 2);
    EXPECT_EQ(m_import.calls[0].groupId, m_db.FindGroupId("Solution Data")) << "a custom subgroup takes the data";

    // Declining the list downloads nothing.
    m_boxes.QueueAnswer(Answer::Yes);
    // The refused names are reported again on the second run, so their box needs an answer again
    // before the list can be declined.
    m_boxes.QueueAnswer(Answer::Ok);
    m_boxes.QueueAnswer(Answer::No);
    page.ImportButton()->click();
    EXPECT_EQ(m_import.calls.size(), 1u);
}

TEST_F(SolutionDataPage, NothingToImportOrNoSourceEndsTheCommand)
{
    auto& page = Open({"MSFT"});
    // A bound entry with a last date counts as having its data. With no other entry, the command
    // ends after the first question.
    Solution().m_data[0]->m_dataId = m_series;
    Solution().m_data[0]->m_lastDate = foundation::DateTime(2011, 1, 1);
    m_boxes.QueueAnswer(Answer::Yes);
    page.ImportButton()->click();
    EXPECT_EQ(m_boxes.Titles().back(), "No Data To Import");

    // Unbinding the entry makes it importable again, so this run gets past the "No Data To Import"
    // case and stops at the missing source.
    Solution().m_data[0]->m_dataId = 0;
    m_boxes.QueueAnswer(Answer::Yes);
    page.ImportButton()->click();
    EXPECT_EQ(m_boxes.Titles().back(), "Data Source Not Set");
    EXPECT_TRUE(m_import.calls.empty());
}

TEST_F(SolutionDataPage, TheFramesHostImportsWhenItOffersImports)
{
    dialogs::FieldHost none;
    auto& hidden = Open({"MSFT"}, &none);
    // isVisibleTo tells whether the button would show along with its page, so it also works for a
    // page that is not on the screen.
    EXPECT_FALSE(hidden.ImportButton()->isVisibleTo(&hidden)) << "no import manager, no import command";

    m_db.Execute("UPDATE [Data] SET [Data Source ID] = 2 WHERE [Data ID] = ?",
                 {foundation::DbValue(static_cast<std::int32_t>(m_series))});
    ImportingHost frame;
    auto& page = Open({"MSFT", "IBM"}, &frame);
    ASSERT_TRUE(page.ImportButton()->isVisibleTo(&page));
    // Both names are tickers, so each round has two questions and no box about refused names
    // between them.
    for (const bool queued : {true, false}) {
        frame.queued = queued;
        m_boxes.QueueAnswer(Answer::Yes);
        m_boxes.QueueAnswer(Answer::Yes);
        page.ImportButton()->click();
        // Titles pile up over the rounds, hence only the last one is compared.
        EXPECT_EQ(m_boxes.Titles().back(), queued ? "Import Started" : "Import Could Not Be Started");
    }
    // Two records for two rounds: the failed start is recorded as well.
    ASSERT_EQ(frame.imports.size(), 2u);
    EXPECT_EQ(frame.imports[0].symbols, (std::vector<std::string>{"MSFT", "IBM"}));
    EXPECT_EQ(frame.imports[0].sourceType, 2);
    EXPECT_EQ(frame.imports[0].groupId, m_db.FindGroupId("Solution Data"));
    // The periodicity handed to the host is the one stored with the series, read here from the
    // same row.
    EXPECT_EQ(frame.lastPeriodicity, Count("SELECT [Period Flags] FROM [Data] WHERE [Data ID] = ?",
                                           {foundation::DbValue(static_cast<std::int32_t>(m_series))}));
    EXPECT_TRUE(m_import.calls.empty());
    // The sheet goes before the host it was given, as in the program.
    m_sheet.reset();
}

} // namespace
