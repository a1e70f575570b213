/*
 * Exercises a spreadsheet view over a temporary portfolio database without the real application
 * around it. Open builds a document with its view fields, hands it to a view and calls LoadRows,
 * which brings only the dates; values arrive block by block through FillNextBlock, so most tests
 * drain it with FillAll before they look at cells. Edits, pastes and inserted dates go through the
 * view into the database, where Stored reads them back independently of the grid. The recording
 * services keep the notices, tasks and progress that result, and the scripted dialogs keep the
 * questions asked. A notice only records what is to be reloaded: nothing changes on the sheet
 * until ApplyPendingUpdates runs.
 */
#include "BuildDir.h"
#include "database/common/ChangeFlags.h"
#include "dialogs/ScriptedDialogs.h"
#include "support/LocaleText.h"
#include "support/ModelContract.h"
#include "support/RecordingProgress.h"
#include "viewmodel/ViewModelFixture.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/series/UDBSeriesColumns.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "foundation/numeric/MissingValue.h"
#include "views/grid/FormattedStaticControl.h"
#include "views/grid/GridControlDispatcher.h"
#include "views/spreadsheet/SeriesGridDoc.h"
#include "views/spreadsheet/SeriesGridView.h"

#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMenu>
#include <QPdfWriter>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>

using namespace viewmodel;
using foundation::DateTime;
using viewtest::ViewModelTest;

namespace {

// The program's services with the field announcements recorded.
// The status bar's progress is recorded by the progress fake.
class RecordingServices : public viewtest::GrantingServices, public testsupport::RecordingProgress {
public:
    using RecordingProgress::progress; // the status bar's, not the tasks'
    // Dates are kept as plain day numbers so that the defaulted comparison can check a whole list
    // of announcements at once. A single changed bar has first equal to last. The sender is left
    // out because it is an address that differs from run to run.
    struct Announcement {
        long long fieldId;
        int kind;
        double first, last;
        bool operator==(const Announcement&) const = default;
    };
    // Records the notice and passes it nowhere, so a view does not hear of its own edit until a
    // test calls Deliver. The two lists must grow together, since Deliver pairs them by index.
    void NotifyFieldChanged(const foundation::FieldNotice& notice) override
    {
        announced.push_back(
            {notice.fieldId, static_cast<int>(notice.flags), notice.first.Value(), notice.last.Value()});
        senders.push_back(notice.sender);
    }
    std::vector<Announcement> announced;
    std::vector<long long> senders; // per announcement
    // Hands the announcements to a document as the program's notices do.
    void Deliver(CSeriesGridDoc& doc)
    {
        for (std::size_t i = 0; i < announced.size(); ++i)
            doc.OnFieldChangeNotice(static_cast<long>(announced[i].fieldId), static_cast<unsigned>(announced[i].kind),
                                    DateTime(announced[i].first), CSeriesGridDoc::SenderOf(senders[i]));
        // Both lists are emptied together, so a second Deliver repeats nothing and the next notice
        // gets the same index in both.
        announced.clear();
        senders.clear();
    }
    // Keeps the flags alone, one entry per notice, so that a test can check both how many notices
    // were sent and what they said.
    void NotifySeriesChanged(const foundation::SeriesNotice& notice) override { seriesChanges.push_back(notice.flags); }
    std::vector<unsigned> seriesChanges;
    // Tasks of the series: kind, series and steps; whether cancelling was turned off, and the end.
    struct Task {
        int kind;
        long long dataId;
        int steps;
        bool cancellable = true;
        int completed = 0; // 1 done, -1 failed
    };
    // Hands out the task's position plus one as its handle: the first task gets 1, stored at index
    // 0. That leaves 0 free to mean no task, which is what a sub-step gets.
    foundation::TaskHandle AddSeriesTask(foundation::TaskHandle parent, int kind, long long dataId, int steps,
                                         const std::string&) override
    {
        if (parent != 0)
            return 0; // the portfolio's own sub-steps
        tasks.push_back({kind, dataId, steps});
        return static_cast<foundation::TaskHandle>(tasks.size());
    }
    // Unlike CompleteTask, this throws for handle 0, because 0 - 1 is far beyond the end of the
    // list: turning off the cancelling of a sub-step would fail the test loudly.
    void DisableTaskCancel(foundation::TaskHandle task) override { tasks.at(task - 1).cancellable = false; }
    void CompleteTask(foundation::TaskHandle task, bool failed) override
    {
        // A sub-step was given handle 0 and may still be completed, so handles outside 1 to the
        // number of tasks are ignored here.
        if (task > 0 && task <= static_cast<foundation::TaskHandle>(tasks.size()))
            tasks[task - 1].completed = failed ? -1 : 1;
    }
    std::vector<Task> tasks;

    // The user's date format (empty: the headless one).
    std::string GetDateTimeFormat(bool withTime, unsigned flags) const override
    {
        // Read anew at each call, so a test can set dateFormat after SetUp, as long as it does so
        // before the view asks for its dates. The flags and withTime count only for the headless
        // format.
        return dateFormat.empty() ? GrantingServices::GetDateTimeFormat(withTime, flags) : dateFormat;
    }
    std::string dateFormat;
};

// Fixture with a series AAA and a field Calc that depends on its Close. Tests normally call
// AddHistory before Open, because LoadRows takes the bars that are stored at that moment.
class SpreadsheetTest : public ViewModelTest {
protected:
    void SetUp() override
    {
        ViewModelTest::SetUp();
        // Installed after the base class has set itself up, so that these services are the ones in
        // force when the test body runs.
        foundation::InstallAppServices(&m_recording);
        foundation::App().SetWorkDirectory(m_dir.string() + "/");
        // A calculation that reads Close: a stored Close value must mark it for processing.
        CUDBFieldDependencyTable dependencies(m_db);
        // Opened or created first because the dependency row is inserted below with plain SQL
        // values, which needs the table to be there.
        ASSERT_TRUE(dependencies.OpenOrCreate(true, 0));
        // Calc has no column of values. It exists to be marked: storing a Close must find it
        // through the dependency row, raise its Processing Type and announce it before Close
        // itself.
        m_calc = portfoliorows::AddField(*m_db, {.dataId = m_aaa, .name = "Calc", .origin = kOriginFunction});
        portfoliorows::Insert(*m_db, "Field Dependency",
                              {{"Field ID", foundation::DbValue(m_calc)},
                               {"Required ID", foundation::DbValue(FieldId("AAA.Close"))},
                               {"Required Data ID", foundation::DbValue(0L)},
                               {"Type", foundation::DbValue(1L)},
                               {"Reference", foundation::DbValue(1L)}});
    }
    // Reads the mark from the database rather than from an object in memory, so it shows what the
    // edit really stored. A value above 0 means that Calc is waiting to be recomputed.
    long CalcProcessing()
    {
        return portfoliorows::ScalarLong(*m_db, "SELECT [Processing Type] FROM [Fields]", "[Field ID] = ?",
                                         {foundation::DbValue(m_calc)});
    }

    // A sawtooth that repeats after 37 bars: bar 0 is 100, bar 36 is 118, and bar 37 falls back to
    // 100. Within the first 40 bars the highest close is therefore unique, and the change at bar
    // 37 is -18 where its neighbours have 0.5.
    static double Close(int i) { return 100.0 + (i % 37) * 0.5; }
    // Stores daily bars from 01/02/2024, so bar i lies i days after that date, weekends included.
    // Tests rely on this to turn a row into a date: row 10 is 01/12/2024.
    void AddHistory(int bars)
    {
        AddBars(m_aaa, {"High", "Low", "Open", "Close", "Volume"}, bars, [](const std::string& c, int i) {
            if (c == "Volume")
                return 1000.0 + i;
            // High and Low lie one above and one below the close, and Open equals it, so each bar
            // is a consistent price range.
            return Close(i) + (c == "High" ? 1 : c == "Low" ? -1 : 0);
        });
    }
    // The columns are fixed for the tests that use this: 0 the dates, 1 Close, 2 Volume, 3 the
    // change of Close. Columns 1 and 2 can be edited and column 3 is computed. The returned view
    // shows its dates, but its values are not read yet.
    std::unique_ptr<CSeriesGridView> Open()
    {
        auto doc = std::make_unique<CSeriesGridDoc>(m_pool.get());
        doc->OpenSeries(m_aaa, 0);
        auto& fields = doc->GetViewFields();
        fields.Add(std::make_unique<CViewField>(doc.get(), FieldId("AAA.Close"), kModeValue, m_aaa));
        fields.Add(std::make_unique<CViewField>(doc.get(), FieldId("AAA.Volume"), kModeValue, m_aaa));
        fields.Add(std::make_unique<CViewField>(doc.get(), FieldId("AAA.Close"), kModeChange, m_aaa));
        auto view = std::make_unique<CSeriesGridView>(std::move(doc), m_dialogs);
        // Attached before LoadRows so that the model is already being held to the contract while
        // its first rows come in.
        testsupport::HoldToModelContract(view->Model());
        // The height decides how many rows fit, and with it where the first block begins. The
        // window has to be sized and shown before the rows are loaded, since loading scrolls to
        // the end.
        view->resize(700, 400);
        view->show();
        view->LoadRows(true);
        return view;
    }
    // FillNextBlock returns false once nothing is left to read, which ends the loop. Without this
    // call, cells outside the blocks read so far say "<Loading>" and cannot be edited.
    static void FillAll(CSeriesGridView& view)
    {
        while (view.FillNextBlock()) {
        }
    }
    // Reads the column from the database over its whole history, so the index is the bar number
    // even when the view is sorted or starts later. A failed read is reported and gives an empty
    // vector instead of an access beyond the end.
    std::vector<double> Stored(const std::string& column)
    {
        SeriesColumns columns;
        EXPECT_EQ(ReadSeriesColumns(*m_db, m_aaa, {column}, DateTime::Null(), DateTime::Null(), 0, columns),
                  SeriesReadResult::kRead);
        return columns.values.empty() ? std::vector<double>{} : columns.values[0];
    }

    // Answers are used up in the order they were queued, and the titles pile up over the whole
    // test. Later checks therefore compare the full list, its last entry, or the part after a
    // remembered count.
    dialogs::test::ScriptedDialogs m_dialogs;
    RecordingServices m_recording;
    long m_calc = 0;
};

TEST_F(SpreadsheetTest, RowsShowTheirDatesWhileLoadingThenTheValues)
{
    AddHistory(1200);
    auto view = Open();
    SeriesGridModel& model = view->Model();
    // rfind with position 0 can match only at the very start, so this checks the beginning of the
    // title without fixing the name of the series.
    EXPECT_EQ(view->Document().GetTitle().rfind("Spreadsheet of ", 0), 0u);
    ASSERT_EQ(model.rowCount(), 1200);
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Date");
    // Every row has its true date at once; the values are still loading.
    EXPECT_EQ(model.CellText(1100, 0), (DateTime(2024, 1, 2) + 1100.0).Format("%m/%d/%Y"));
    EXPECT_EQ(model.CellText(1100, 1), "<Loading>");
    EXPECT_TRUE(view->IsLoading());
    // A value that is still loading must not be edited: what the user typed would stand over a
    // cell whose stored value is not known yet.
    EXPECT_FALSE(model.flags(model.index(5, 1)) & Qt::ItemIsEditable);

    // The view opens at the end with the last row current; the first block covers the rows from
    // the top row down, the next one the 500 rows above them.
    const int top = view->rowAt(0);
    // The window is 400 pixels high, so far fewer than 100 rows fit and the top row lies in the
    // last hundred. The exact row depends on the font, which is why the checks below count from
    // top and not from a fixed number.
    EXPECT_GT(top, 1100);
    EXPECT_EQ(view->currentIndex().row(), 1199);
    ASSERT_TRUE(view->FillNextBlock());
    EXPECT_NE(model.CellText(1199, 1), "<Loading>");
    EXPECT_NE(model.CellText(top, 1), "<Loading>");
    // The row just above the top one marks the edge of the first block. The next block covers top
    // - 500 to top - 1, so top - 501 is the first row still loading after it.
    EXPECT_EQ(model.CellText(top - 1, 1), "<Loading>");
    ASSERT_TRUE(view->FillNextBlock());
    EXPECT_NE(model.CellText(top - 500, 1), "<Loading>");
    EXPECT_EQ(model.CellText(top - 501, 1), "<Loading>");
    FillAll(*view);
    EXPECT_FALSE(view->IsLoading());
    struct Case {
        int row, column;
        double value;
    };
    // One cell per kind of column and both ends of the table. Row 1199 is 107.5, as 1199 leaves 15
    // when divided by 37; the change in row 37 is 100 - 118 = -18, where the sawtooth falls back.
    const Case cases[] = {{0, 1, Close(0)}, {1199, 1, Close(1199)}, {700, 2, 1700.0}, {37, 3, Close(37) - Close(36)}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(model.Value(c.row, c.column), c.value) << c.row << "," << c.column;
    EXPECT_TRUE(foundation::IsMissing(model.Value(0, 3))) << "no change before the first bar";
    EXPECT_TRUE(model.flags(model.index(5, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(5, 3)) & Qt::ItemIsEditable) << "a computed column is read-only";

    const auto dir = testsupport::BuildDir() / "test-artifacts";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(view->grab().toImage().save(QString::fromStdString((dir / "spreadsheet.png").string())));
}

TEST_F(SpreadsheetTest, EditingAsksOnceStoresAndRefusesBadText)
{
    AddHistory(30);
    auto view = Open();
    FillAll(*view);
    SeriesGridModel& model = view->Model();

    // With No, setData has to return false and leave the stored 101.5 alone. A No does not count
    // as consent, so the next edit asks again.
    m_dialogs.QueueAnswer(dialogs::DialogServices::Answer::No);
    EXPECT_FALSE(model.setData(model.index(3, 1), InLocale("55.5"), Qt::EditRole));
    EXPECT_DOUBLE_EQ(Stored("Close")[3], Close(3));
    m_dialogs.QueueAnswer(dialogs::DialogServices::Answer::Yes);
    EXPECT_TRUE(model.setData(model.index(3, 1), InLocale("55.5"), Qt::EditRole));
    EXPECT_DOUBLE_EQ(Stored("Close")[3], 55.5);
    EXPECT_DOUBLE_EQ(model.Value(3, 1), 55.5);
    EXPECT_GT(CalcProcessing(), 0) << "the field that reads Close is marked for processing";
    // The fourth bar, 01/05/2024. Both announcements start and end on it, because a single value
    // was changed.
    const double day = (DateTime(2024, 1, 2) + 3.0).Value();
    // The dependent field is announced by its marking, then the edited one.
    EXPECT_EQ(m_recording.announced, (std::vector<RecordingServices::Announcement>{
                                         {m_calc, 0x200, day, day}, {FieldId("AAA.Close"), 0x200, day, day}}));
    // Asked twice (No, then Yes), never again in this window.
    EXPECT_EQ(m_dialogs.Titles(), (std::vector<std::string>{"Confirm Modify", "Confirm Modify"}));
    {
        // A German user types the decimal comma: 55,25 is stored as 55.25, not 5525.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_TRUE(model.setData(model.index(3, 1), "55,25", Qt::EditRole));
        QLocale::setDefault(previous);
        EXPECT_DOUBLE_EQ(Stored("Close")[3], 55.25);
    }

    struct Case {
        const char* text;
        bool stored;
        double value;
    };
    // A whole number with a fraction is read as 1.75, and an empty text clears the cell to the
    // missing value. Text that is no number makes setData return false and keeps what was stored.
    const Case cases[] = {{"1 3/4", true, 1.75}, {"", true, foundation::kMissingValue}, {"abc", false, 0}};
    for (const Case& c : cases) {
        // Read again for each text because the earlier cases have changed the same cell: before
        // "abc" it already holds the missing value, not the original close.
        const double before = Stored("Close")[4];
        EXPECT_EQ(model.setData(model.index(4, 1), c.text, Qt::EditRole), c.stored) << c.text;
        EXPECT_DOUBLE_EQ(Stored("Close")[4], c.stored ? c.value : before) << c.text;
    }
    EXPECT_EQ(m_dialogs.Titles().back(), "Orvanta"); // the refused text says so
}

TEST_F(SpreadsheetTest, AnOwnEditDoesNotReloadTheViewThatMadeIt)
{
    AddHistory(30);
    auto view = Open();
    FillAll(*view);
    SeriesGridModel& model = view->Model();
    // Sorted by falling close so that a reload would be noticed. The top row is the last bar with
    // 114.5, and row 5 is bar 24 with 112.
    view->SortColumn(1, false);
    const double topDate = model.RowDate(0);
    m_dialogs.QueueAnswer(dialogs::DialogServices::Answer::Yes);
    ASSERT_TRUE(view->ConfirmAndStoreValue(5, 1, "500"));
    ASSERT_FALSE(m_recording.senders.empty());
    // The notice carries the address of the view that made the edit. That tag is how the document
    // later tells its own view's change from one made elsewhere.
    EXPECT_EQ(m_recording.senders.back(), CSeriesGridDoc::SenderTag(view.get()));
    m_dialogs.QueueAnswer(dialogs::DialogServices::Answer::Yes);
    view->setCurrentIndex(model.index(8, 2));
    ASSERT_TRUE(view->Paste("7"));
    EXPECT_EQ(m_recording.senders.back(), CSeriesGridDoc::SenderTag(view.get()));

    // The notices come back: the sort order and the computed column stay as they are.
    m_recording.Deliver(view->Document());
    view->Document().ApplyPendingUpdates();
    EXPECT_FALSE(view->IsLoading());
    // Row 5 now holds 500, the highest close. A new sort would have moved it to row 0, so the
    // unchanged top date shows that neither a reload nor a new sort took place.
    EXPECT_EQ(model.RowDate(0), topDate);
    EXPECT_DOUBLE_EQ(model.Value(5, 1), 500.0);
    EXPECT_NE(model.CellText(20, 3), "<Loading>");

    // The same change made elsewhere reloads this view.
    view->Document().OnFieldChangeNotice(FieldId("AAA.Close"), 0x200, DateTime(2024, 1, 5), nullptr);
    view->Document().ApplyPendingUpdates();
    EXPECT_TRUE(view->IsLoading());
}

TEST_F(SpreadsheetTest, PasteStoresABlockInOneGo)
{
    AddHistory(30);
    auto view = Open();
    FillAll(*view);
    m_dialogs.QueueAnswer(dialogs::DialogServices::Answer::Yes);
    view->setCurrentIndex(view->Model().index(10, 1));
    // Tabs separate columns and line ends separate rows, with a bare line feed and a carriage
    // return pair mixed on purpose. Starting at row 10, column 1, the block fills Close and Volume
    // of rows 10 to 12, and no empty fourth row comes of it.
    EXPECT_TRUE(view->Paste("1\t2\n3\t4\r\n5\t6"));
    const std::vector<double> close = Stored("Close");
    const std::vector<double> volume = Stored("Volume");
    EXPECT_EQ((std::vector<double>{close[10], volume[10], close[11], volume[11], close[12], volume[12]}),
              (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(m_dialogs.Titles(), (std::vector<std::string>{"Confirm Modify"}));
    // One announcement per column over the pasted dates.
    const double first = (DateTime(2024, 1, 2) + 10.0).Value();
    const double last = (DateTime(2024, 1, 2) + 12.0).Value();
    // Calc comes first because storing Close marks it, and it appears once although three closes
    // changed. The range runs from the first to the last pasted date, and Volume has no dependent
    // field to announce.
    EXPECT_EQ(m_recording.announced,
              (std::vector<RecordingServices::Announcement>{{m_calc, 0x200, first, last},
                                                            {FieldId("AAA.Close"), 0x200, first, last},
                                                            {FieldId("AAA.Volume"), 0x200, first, last}}));
    EXPECT_GT(CalcProcessing(), 0);

    // Beyond the last editable column: what fits is stored, then one "Paste Error".
    view->setCurrentIndex(view->Model().index(20, 2));
    // The 7 goes into Volume. The 8 would fall into the computed column and the 9 past the last
    // column, so both are dropped, and one box covers the two of them.
    EXPECT_TRUE(view->Paste("7\t8\t9"));
    EXPECT_DOUBLE_EQ(Stored("Volume")[20], 7);
    EXPECT_EQ(m_dialogs.Titles(), (std::vector<std::string>{"Confirm Modify", "Paste Error"}));

    // A text that is no number is told for its cell and stored nowhere; the rest of the paste
    // goes in without a closing error.
    view->setCurrentIndex(view->Model().index(22, 1));
    // Paste still returns true, as the 8 beside the refused text was stored. The title list shows
    // one "Numeric Field" for the bad cell and no further "Paste Error".
    EXPECT_TRUE(view->Paste("abc\t8"));
    EXPECT_DOUBLE_EQ(Stored("Close")[22], Close(22));
    EXPECT_DOUBLE_EQ(Stored("Volume")[22], 8);
    EXPECT_EQ(m_dialogs.Titles(), (std::vector<std::string>{"Confirm Modify", "Paste Error", "Numeric Field"}));
}

TEST_F(SpreadsheetTest, SortZoomAndRemoveProposal)
{
    AddHistory(40);
    auto view = Open();
    FillAll(*view);
    SeriesGridModel& model = view->Model();
    view->SortColumn(1, false);
    // Among 40 bars the sawtooth reaches its peak of 118 once, at bar 36, so the top row after a
    // falling sort is not a matter of ties.
    EXPECT_DOUBLE_EQ(model.Value(0, 1), Close(36));
    EXPECT_EQ(view->Document().GetSheetSortInfo(), -2);
    // Back in date order, where row i is bar i again. The selection further down is given in rows
    // and compared with dates, which holds only in this order.
    view->SortColumn(0, true);
    EXPECT_EQ(model.RowDate(0), DateTime(2024, 1, 2).Value());

    struct Zoom {
        void (CSeriesGridView::*command)();
        int expected;
    };
    // Each step multiplies or divides by 1.1: 100, 110, 121, and back to 110. The last command
    // returns to 100 from wherever the zoom stands. The cases depend on each other and on their
    // order.
    const Zoom zooms[] = {{&CSeriesGridView::ZoomIn, 110},
                          {&CSeriesGridView::ZoomIn, 121},
                          {&CSeriesGridView::ZoomOut, 110},
                          {&CSeriesGridView::ZoomNormal, 100}};
    for (const Zoom& z : zooms) {
        (view.get()->*z.command)();
        EXPECT_EQ(view->Zoom(), z.expected);
    }

    view->selectionModel()->select(QItemSelection(model.index(10, 0), model.index(20, 2)),
                                   QItemSelectionModel::ClearAndSelect);
    // Rows 10 to 20 lie 10 and 20 days after 01/02, so the proposal is 01/12 to 01/22 with both
    // ends included.
    const auto [first, last] = view->ProposedRemoveRange();
    EXPECT_EQ(first, DateTime(2024, 1, 12));
    EXPECT_EQ(last, DateTime(2024, 1, 22));
    // Accepts the proposed range unchanged, so 11 bars are removed and 29 of the 40 remain.
    view->SetRemoveDialog([](DateTime&, DateTime&) { return true; });
    view->Document().SetLoadStart(DateTime(2024, 1, 5));
    EXPECT_TRUE(view->RemoveData());
    EXPECT_EQ(Stored("Close").size(), 29u);
    // One task of the series that cannot be cancelled, completed; the load range is kept.
    ASSERT_EQ(m_recording.tasks.size(), 1u);
    EXPECT_EQ(m_recording.tasks[0].kind, 22);
    EXPECT_EQ(m_recording.tasks[0].dataId, m_aaa);
    EXPECT_FALSE(m_recording.tasks[0].cancellable);
    EXPECT_EQ(m_recording.tasks[0].completed, 1);
    EXPECT_EQ(view->Document().GetLoadStart(), DateTime(2024, 1, 5));
}

} // namespace

namespace {

TEST_F(SpreadsheetTest, NoticesRecordWhatToReloadAndApplyOnce)
{
    AddHistory(30);
    // A document without a view: its redraw callback stands in for the window, which lets the test
    // see exactly when and for whom a redraw is asked.
    CSeriesGridDoc doc(m_pool.get());
    doc.OpenSeries(m_aaa, 0);
    const long close = FieldId("AAA.Close");
    const long volume = FieldId("AAA.Volume");
    doc.GetViewFields().Add(std::make_unique<CViewField>(&doc, close, kModeValue, m_aaa));
    doc.GetViewFields().Add(std::make_unique<CViewField>(&doc, volume, kModeValue, m_aaa));
    std::vector<const void*> redraws;
    doc.SetRedraw([&](const void* sender) { redraws.push_back(sender); });
    // Only the address of this variable matters. It serves as the identity of a sender, and its
    // value is never read.
    const int sender = 0;

    // Another series that no field shows: nothing.
    doc.OnSeriesChanged({.dataId = m_bbb, .flags = kChangeRemoved, .sender = CSeriesGridDoc::SenderTag(&sender)});
    EXPECT_FALSE(doc.IsUpdatePending());

    // Two value changes keep the earlier date; one before the load start makes a full reload.
    doc.OnFieldChangeNotice(close, 0x200, DateTime(2024, 1, 20), &sender);
    // The later notice has the earlier date, so 01/10 replaces 01/20; keeping the last date
    // received would give the same result here. The notices add up in one pending update.
    doc.OnFieldChangeNotice(close, 0x200, DateTime(2024, 1, 10), &sender);
    EXPECT_EQ(doc.GetEarliestChangedDate(), DateTime(2024, 1, 10));
    doc.SetLoadStart(DateTime(2024, 1, 5));
    // 01/03 lies before the load start of 01/05, so reloading from a date within the loaded rows
    // is not enough. A null date is how the document records that everything has to be read again.
    doc.OnFieldChangeNotice(close, 0x200, DateTime(2024, 1, 3), &sender);
    EXPECT_EQ(doc.GetEarliestChangedDate().GetStatus(), DateTime::Status::Null);

    // The field of a column is deleted: it leaves the sheet and the views redraw once.
    m_db->Execute("DELETE FROM [Fields] WHERE [Field ID] = ?", {foundation::DbValue(volume)});
    doc.OnFieldChangeNotice(volume, 0x4, DateTime(2024, 1, 3), &sender);
    // Four field notices were recorded by now, yet the one call handles them together with a
    // single redraw. The second call returns false because applying clears what was pending.
    EXPECT_TRUE(doc.ApplyPendingUpdates());
    EXPECT_EQ(doc.GetViewFields().size(), 1u);
    EXPECT_EQ(redraws, (std::vector<const void*>{&sender}));
    EXPECT_FALSE(doc.ApplyPendingUpdates());
    // Column 0 holds the dates, so the first view field stands in column 1. It stays there after
    // Volume has left the sheet.
    EXPECT_EQ(doc.ColumnOfViewField(doc.GetViewFields()[0]), 1);
    EXPECT_EQ(doc.GetTitle(), "Spreadsheet of " + m_db->GetSeriesOrGroupName(m_aaa, 0, true, false) + " Data History");
}

} // namespace

namespace {

// The items of a built context menu: text and whether it is enabled.
std::vector<std::pair<std::string, bool>> Items(QMenu& menu)
{
    // Separators are left out, so the expected lists hold only commands. Their order still counts,
    // since the vectors are compared element by element.
    std::vector<std::pair<std::string, bool>> items;
    for (QAction* action : menu.actions())
        if (!action->isSeparator())
            items.emplace_back(action->text().toStdString(), action->isEnabled());
    return items;
}

TEST_F(SpreadsheetTest, ContextMenusFollowTheCellAndLeaveOutDialogsThatAreNotThere)
{
    AddHistory(40);
    auto view = Open();
    FillAll(*view);
    // A null load start means the whole history is shown. Nothing remains to be loaded, which is
    // why "&Load Remaining Data" is expected grey in the first group of cases.
    view->Document().SetLoadStart(DateTime::Null());
    using Items = std::vector<std::pair<std::string, bool>>;
    // Row -1 stands for the header. The menu's object name tells which menu was built, so a cell
    // that gets the wrong menu with similar items is still noticed.
    struct Case {
        int row, column;
        const char* menu;
        Items items;
    };
    // Without the program's hooks: only what the window does itself.
    const Case bare[] = {
        {5, 1, "207", {{"Cu&t Value", true}, {"&Copy Value", true}, {"&Paste Value", true}}},
        {5, 3, "377", {{"&Copy Value", true}}},
        {5,
         0,
         "208",
         {{"&Load Remaining Data", false}, {"Cu&t Values", true}, {"&Copy Values", true}, {"&Paste Values", true}}},
        {-1,
         1,
         "209",
         {{"Sort Ascending", true},
          {"Sort Descending", true},
          {"Cu&t Values", true},
          {"&Copy Values", true},
          {"&Paste Values", true},
          {"&Save this Spreadsheet...", true}}},
        {-1,
         0,
         "220",
         {{"Sort Ascending", true},
          {"Sort Descending", true},
          {"&Load Remaining Data", false},
          {"Zoom &In", true},
          {"&Zoom Normal", true},
          {"Zoom &Out", true},
          {"&Copy Values", true},
          {"&Save this Spreadsheet...", true}}},
    };
    for (const Case& c : bare) {
        auto menu = view->BuildContextMenu(c.row, c.column);
        ASSERT_NE(menu, nullptr) << c.menu;
        EXPECT_EQ(menu->objectName().toStdString(), c.menu);
        // The global qualifier reaches the helper function, because the type alias of the same
        // name hides it inside this test.
        EXPECT_EQ(::Items(*menu), c.items) << c.menu;
    }
    // With them: the dialogs' commands appear; the function information is grey for raw data.
    CSeriesGridView::Host host;
    host.insertDates = [](DateTime&, DateTime&) { return false; };
    host.editField = [](CViewField&, int) {};
    host.functionInfo = [](CViewField&) {};
    view->SetHost(host);
    // With a load start after the first bar there is older data to fetch, so the same command that
    // was grey above has to be enabled in the date header's menu.
    view->Document().SetLoadStart(DateTime(2024, 1, 10));
    auto header = view->BuildContextMenu(-1, 3);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->objectName().toStdString(), "378");
    const Items items = ::Items(*header);
    EXPECT_NE(std::find(items.begin(), items.end(), std::pair<std::string, bool>{"Analy&ze Field...", false}),
              items.end());
    EXPECT_NE(std::find(items.begin(), items.end(),
                        std::pair<std::string, bool>{"Display &Information about this Function...", false}),
              items.end());
    auto dates = view->BuildContextMenu(-1, 0);
    const Items dateItems = ::Items(*dates);
    EXPECT_NE(std::find(dateItems.begin(), dateItems.end(), std::pair<std::string, bool>{"&Load Remaining Data", true}),
              dateItems.end());
    EXPECT_NE(std::find(dateItems.begin(), dateItems.end(), std::pair<std::string, bool>{"Insert &New Dates...", true}),
              dateItems.end());
    // A header click selects the column; Copy takes it.
    EXPECT_TRUE(view->selectionModel()->isColumnSelected(0, {}));
    ASSERT_TRUE(view->RunCommand(CSeriesGridView::kCmdCopy));
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QString::fromStdString(view->Model().CellText(0, 0))));
}

TEST_F(SpreadsheetTest, CommandsAreGreyWhereTheirSubjectIsMissing)
{
    const long minutes = AddPriceSeries("MIN", {"Close"}, foundation::kPeriodOneMinute);
    // Twenty bars from 10:00, one minute apart: a day is 1, so a step is 1/1440. The period and
    // the bars have to agree for the series to count as intraday.
    AddBars(
        minutes, {"Close"}, 20, [](const std::string&, int i) { return 1.0 + i; }, DateTime(2024, 1, 2, 10, 0, 0),
        1.0 / 1440);
    // Done before the view fields are made, so the field already has its function definition when
    // it is first read and no extra reload is needed.
    m_db->Execute("UPDATE [Fields] SET [Function Def ID] = 7 WHERE [Field ID] = ?", {foundation::DbValue(m_calc)});
    auto doc = std::make_unique<CSeriesGridDoc>(m_pool.get());
    doc->OpenSeries(minutes, 0);
    doc->GetViewFields().Add(std::make_unique<CViewField>(doc.get(), FieldId("MIN.Close"), kModeValue, minutes));
    doc->GetViewFields().Add(std::make_unique<CViewField>(doc.get(), m_calc, kModeValue, m_aaa));
    CSeriesGridView view(std::move(doc), m_dialogs);
    testsupport::HoldToModelContract(view.Model());
    view.LoadRows(true);
    FillAll(view);
    CSeriesGridView::Host host;
    host.insertDates = [](DateTime&, DateTime&) { return false; };
    host.functionInfo = [](CViewField&) {};
    view.SetHost(host);
    // Tells a grey command from one that is not in the menu at all, since the two are different
    // mistakes. Commands are found by their id, so a changed text does not disturb the test.
    const auto state = [&](int row, int column, int id) {
        const std::unique_ptr<QMenu> menu = view.BuildContextMenu(row, column);
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->data().toInt() == id)
                return std::string(action->isEnabled() ? "on" : "grey");
        return std::string("absent");
    };
    struct Case {
        int row, column, id;
        const char* expected;
    };
    const Case cases[] = {
        // New dates of an intraday series: grey on the date header only.
        {-1, 0, CSeriesGridView::kCmdInsertDates, "grey"},
        {3, 0, CSeriesGridView::kCmdInsertDates, "on"},
        // The function's information needs the field's function definition.
        {-1, 2, CSeriesGridView::kCmdFunctionInfo, "on"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(state(c.row, c.column, c.id), c.expected) << c.row << "," << c.column << " " << c.id;
    m_db->Execute("UPDATE [Fields] SET [Function Def ID] = 0 WHERE [Field ID] = ?", {foundation::DbValue(m_calc)});
    // The update alone reaches only the database. The view field has to load its definition again
    // before the menu can follow the change.
    view.Document().GetViewFields()[1]->LoadDefinition();
    EXPECT_EQ(state(-1, 2, CSeriesGridView::kCmdFunctionInfo), "grey");
}

TEST_F(SpreadsheetTest, ADoubleClickOnAColumnBoundaryFitsItAndMakesItsWidthAutomatic)
{
    AddHistory(10);
    auto view = Open();
    FillAll(*view);
    QHeaderView* header = view->horizontalHeader();
    CViewField& close = *view->Document().GetViewFields()[0];
    // Resizing the section as the user's drag would makes the width a chosen one, and the setting
    // takes it over. The width of 240 is well above what the values need, so a fit must make the
    // column narrower.
    header->resizeSection(1, 240);
    EXPECT_EQ(close.GetSettings().sheetColumnWidth, 240) << "the user's width is kept";
    // The last pixel that still belongs to column 1, which lies within the grip area of the
    // boundary. The position comes from the header itself because the sections before it depend on
    // the font.
    const QPoint boundary(header->sectionViewportPosition(1) + header->sectionSize(1) - 1, header->height() / 2);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, boundary);
    EXPECT_LT(view->columnWidth(1), 240);
    EXPECT_EQ(close.GetSettings().sheetColumnWidth, CSeriesGridView::kAutomaticWidth);
    // A reload fits the column again and keeps it automatic.
    view->LoadRows(true);
    EXPECT_EQ(close.GetSettings().sheetColumnWidth, CSeriesGridView::kAutomaticWidth);
}

TEST_F(SpreadsheetTest, InsertNewDatesAddsTheMissingDatesOnce)
{
    AddHistory(10);
    auto view = Open();
    FillAll(*view);
    const std::size_t before = Stored("Close").size();
    DateTime proposed;
    CSeriesGridView::Host host;
    // Keeps the start the view proposes and asks for the range up to six days after it. Returning
    // true stands for OK; the proposal is remembered so that the same range can be asked for
    // again.
    host.insertDates = [&](DateTime& start, DateTime& end) {
        proposed = start;
        end = start + 6.0;
        return true;
    };
    view->SetHost(host);
    m_recording.seriesChanges.clear();
    ASSERT_TRUE(view->InsertNewDates());
    // Ten daily bars end on 01/11/2024, so the proposal must lie after that date.
    EXPECT_GT(proposed, DateTime(2024, 1, 11)) << "the period after the last bar";
    const std::vector<double> closes = Stored("Close");
    ASSERT_GT(closes.size(), before);
    // The new rows follow the old ones, so they begin at index 10, the number of bars there were
    // before.
    for (std::size_t i = before; i < closes.size(); ++i)
        EXPECT_TRUE(foundation::IsMissing(closes[i])) << "a new row holds only its date";
    ASSERT_EQ(m_recording.seriesChanges.size(), 1u);
    EXPECT_EQ(m_recording.seriesChanges[0], 0x20000u);
    // The same range again adds nothing and says so.
    host.insertDates = [&](DateTime& start, DateTime& end) {
        start = proposed;
        end = proposed + 6.0;
        return true;
    };
    view->SetHost(host);
    // With the dates already there the call returns false and tells the user. The row count below
    // shows that no date was stored twice.
    EXPECT_FALSE(view->InsertNewDates());
    EXPECT_EQ(m_dialogs.Titles().back(), "No Dates Added");
    EXPECT_EQ(Stored("Close").size(), closes.size());
    // Typing into the new rows asks no confirmation.
    view->Document().ApplyPendingUpdates();
    view->LoadRows(true);
    FillAll(*view);
    const std::size_t asked = m_dialogs.Titles().size();
    // No edit was confirmed earlier in this window, so an unchanged count of boxes shows that it
    // is the missing old value that spares the question, not a former Yes.
    EXPECT_TRUE(view->ConfirmAndStoreValue(static_cast<int>(before), 1, InLocale("55.5").toStdString()));
    EXPECT_EQ(m_dialogs.Titles().size(), asked);
}

TEST_F(SpreadsheetTest, SaveThisSpreadsheetAsksBeforeReplacingAView)
{
    AddHistory(10);
    auto view = Open();
    FillAll(*view);
    std::vector<std::string> offered;
    // One entry per showing of the save dialog: the first save, the second save before and after
    // its No, and the cancelled one. A fifth showing would read from an empty deque, and the count
    // of offered names at the end checks that there were four.
    std::deque<bool> answers{true, true, true, false};
    CSeriesGridView::Host host;
    host.saveView = [&](std::string& name) {
        offered.push_back(name);
        name = "Mine";
        const bool ok = answers.front();
        answers.pop_front();
        return ok;
    };
    view->SetHost(host);
    EXPECT_TRUE(view->SaveThisSpreadsheet());
    EXPECT_EQ(m_dialogs.Titles().back(), "Spreadsheet Saved");
    EXPECT_TRUE(m_db->DataViewExists(m_aaa, "Mine", view->Document().GetKind()));
    // The name is taken: No shows the dialog again, and its Cancel saves nothing.
    m_dialogs.QueueAnswer(dialogs::DialogServices::Answer::No);
    m_dialogs.QueueAnswer(dialogs::DialogServices::Answer::Yes);
    // The boxes of the first save stay in the list, so only those after this count belong to the
    // second one. The same number finds the text of its first box.
    const std::size_t titles = m_dialogs.Titles().size();
    EXPECT_TRUE(view->SaveThisSpreadsheet());
    const std::vector<std::string> all = m_dialogs.Titles();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(titles), all.end()),
              (std::vector<std::string>{"Replace Existing View?", "Replace Existing View?", "Spreadsheet Saved"}));
    EXPECT_EQ(m_dialogs.Boxes()[titles].text, "Do you want to replace the current spreadsheet named \"Mine\"?");
    EXPECT_FALSE(view->SaveThisSpreadsheet()) << "cancelled";
    EXPECT_EQ(offered.size(), 4u);
}

TEST_F(SpreadsheetTest, TheStatusBarReadsTheCellUnderThePointerAndPrintingHasAHeader)
{
    AddHistory(10);
    auto view = Open();
    FillAll(*view);
    std::map<int, std::string> panes;
    DateTime shownDate;
    long shownSeries = -1;
    CSeriesGridView::Host host;
    host.showSeries = [&](long, long dataId) { shownSeries = dataId; };
    host.showText = [&](int pane, const std::string& text) { panes[pane] = text; };
    host.showDate = [&](const DateTime& date) { shownDate = date; };
    view->SetHost(host);
    // Called directly instead of moving the pointer, which keeps the test independent of where the
    // cell lies on the screen.
    view->OnMouseOverCell(4, 1);
    EXPECT_EQ(shownSeries, m_aaa);
    EXPECT_EQ(panes[3], view->Document().GetViewFields()[0]->GetDisplayName());
    EXPECT_EQ(shownDate, DateTime(2024, 1, 6));
    EXPECT_EQ(panes[5], view->Model().CellText(4, 1));
    // Row -1 is the header, which has no date and no value. What the last cell showed has to be
    // cleared, not left standing.
    view->OnMouseOverCell(-1, 1);
    EXPECT_EQ(shownDate.GetStatus(), DateTime::Status::Null);
    EXPECT_EQ(panes[5], "");

    EXPECT_NE(view->PrintHeaderText().find("(AAA)"), std::string::npos) << view->PrintHeaderText();
    const auto path = testsupport::BuildDir() / "test-artifacts" / "spreadsheet-print.pdf";
    std::filesystem::create_directories(path.parent_path());
    {
        // The inner block ends the life of the writer before the file's size is read, so that
        // nothing of the document is still waiting to be written.
        QPdfWriter pdf(QString::fromStdString(path.string()));
        EXPECT_TRUE(view->Print(pdf));
    }
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

TEST_F(SpreadsheetTest, ReloadsKeepTheDatesInViewOrStayAtTheEnd)
{
    AddHistory(1200);
    auto doc = std::make_unique<CSeriesGridDoc>(m_pool.get());
    doc->OpenSeries(m_aaa, 0);
    doc->GetViewFields().Add(std::make_unique<CViewField>(doc.get(), FieldId("AAA.Close"), kModeValue, m_aaa));
    // Bar 1000 is the first one shown, which leaves 200 of the 1200 bars.
    doc->SetLoadStart(DateTime(2024, 1, 2) + 1000.0);
    CSeriesGridView view(std::move(doc), m_dialogs);
    testsupport::HoldToModelContract(view.Model());
    view.resize(500, 300);
    view.show();
    view.LoadRows(true);
    ASSERT_EQ(view.Model().rowCount(), 200);
    FillAll(view);
    // "Load Remaining Data" puts 1000 rows above: the same dates stay at the top and current.
    view.scrollTo(view.Model().index(50, 0), QAbstractItemView::PositionAtTop);
    view.setCurrentIndex(view.Model().index(55, 1));
    const double topDate = view.Model().RowDate(view.rowAt(0));
    const DateTime currentDate = view.GetRowDate(55);
    // Dropping the load start puts 1000 rows above the old ones. The current row 55 has to become
    // 1055 for the same date to stay current.
    view.Document().ResetDisplayStart();
    ASSERT_EQ(view.Model().rowCount(), 1200);
    EXPECT_EQ(view.Model().RowDate(view.rowAt(0)), topDate);
    EXPECT_EQ(view.currentIndex().row(), 1055);
    EXPECT_EQ(view.GetRowDate(view.currentIndex().row()), currentDate);
    FillAll(view);

    // Showing the last row when new bars arrive: the view follows them to the end.
    view.scrollToBottom();
    AddBars(
        m_aaa, {"Close"}, 3, [](const std::string&, int i) { return 1.0 + i; }, DateTime(2024, 1, 2) + 1200.0);
    view.Document().ResetDisplayStart();
    ASSERT_EQ(view.Model().rowCount(), 1203);
    EXPECT_EQ(view.currentIndex().row(), 1202);
    // Asks for the row at the lowest pixel of the viewport: the last bar has to be visible at the
    // very bottom, not only be current.
    EXPECT_EQ(view.rowAt(view.viewport()->height() - 1), 1202);
}

TEST_F(SpreadsheetTest, FillingASortedTableKeepsValuesAtTheirDates)
{
    AddHistory(1200);
    auto view = Open();
    // Sorted before the rows above the first block are read: every value still lands on its date.
    ASSERT_TRUE(view->FillNextBlock());
    // The first block is read in date order and the others after the rows have been turned around.
    // A block written by row number would put its values at the wrong dates.
    view->SortColumn(0, false);
    FillAll(*view);
    SeriesGridModel& model = view->Model();
    ASSERT_EQ(model.RowDate(0), (DateTime(2024, 1, 2) + 1199.0).Value());
    // Row 0 shows bar 1199 and row 1198 shows bar 1. Row 300, for example, is bar 899 with 105.5
    // and a change of 0.5. Row 1199 is left out because bar 0 has no earlier bar to compare with.
    for (int row : {0, 300, 700, 1100, 1198}) {
        const int bar = 1199 - row;
        EXPECT_DOUBLE_EQ(model.Value(row, 1), Close(bar)) << row;
        EXPECT_DOUBLE_EQ(model.Value(row, 3), Close(bar) - Close(bar - 1)) << row;
    }
}

TEST_F(SpreadsheetTest, LoadingShowsItsProgressUnlessAnotherIsShown)
{
    AddHistory(1200);
    auto view = Open();
    // The top row lies between 1100 and 1200, so the rows above it always need three blocks of at
    // most 500. The count of 4 therefore does not depend on the font.
    FillAll(*view);
    // At the end: the first block from the top row down, then three of 500 rows above it.
    EXPECT_EQ(m_recording.progress, (std::vector<std::string>{"Loading: 4", "step", "step", "step", "step", "end"}));
    m_recording.progress.clear();
    // Stands for a progress display that someone else has opened. Loading must neither replace nor
    // end it, so nothing at all may be recorded, though the rows are read as before.
    m_recording.otherProgress = true;
    view->LoadRows(true);
    FillAll(*view);
    EXPECT_TRUE(m_recording.progress.empty());
}

TEST_F(SpreadsheetTest, DatesInTheUsersFormatAndSubsetsTinted)
{
    AddHistory(20);
    // Set before the view is built because the date column is fitted to its texts while loading.
    // The long format shows whether the width follows the user's format.
    m_recording.dateFormat = "%d.%m.%Y (%H:%M:%S)";
    CUDBSeriesTable table(m_db, m_aaa, 0);
    ASSERT_TRUE(table.OpenOrCreate(true, 0));
    // The series needs a stored column of this name as well as the field's row in the database, or
    // the view would have no values to read for it.
    ASSERT_TRUE(table.AddFieldColumn("Pred", kFieldTypeValue));
    const long prediction =
        portfoliorows::AddField(*m_db, {.dataId = m_aaa, .name = "Pred", .origin = kOriginPrediction});
    // Training from bar 2 to 5, cross validation 6 to 8, test 9 to 11.
    const double bars[3][2] = {{2, 5}, {6, 8}, {9, 11}};
    // The index is stored as the subset's number, so the order of the ranges above decides which
    // is training, cross validation and test.
    for (long k = 0; k < 3; ++k)
        portfoliorows::Insert(*m_db, "Field OptimizationRange",
                              {{"Field ID", foundation::DbValue(prediction)},
                               {"Subset", foundation::DbValue(k)},
                               {"Start Date", foundation::DbValue(DateTime(2024, 1, 2) + bars[k][0])},
                               {"End Date", foundation::DbValue(DateTime(2024, 1, 2) + bars[k][1])}});
    auto doc = std::make_unique<CSeriesGridDoc>(m_pool.get());
    doc->OpenSeries(m_aaa, 0);
    doc->GetViewFields().Add(std::make_unique<CViewField>(doc.get(), FieldId("AAA.Close"), kModeValue, m_aaa));
    doc->GetViewFields().Add(std::make_unique<CViewField>(doc.get(), prediction, kModeValue, m_aaa));
    CSeriesGridView view(std::move(doc), m_dialogs);
    testsupport::HoldToModelContract(view.Model());
    view.LoadRows(true);
    FillAll(view);
    const SeriesGridModel& model = view.Model();
    EXPECT_EQ(model.CellText(0, 0), "02.01.2024 (00:00:00)");
    EXPECT_GE(view.columnWidth(0), view.fontMetrics().horizontalAdvance("02.01.2024 (00:00:00)")) << "the dates fit";
    // A cell without a colour of its own gives an invalid brush. It becomes an invalid QColor,
    // which equals the default QColor expected for the editable Close column.
    const auto background = [&](int row, int column) {
        const QVariant brush = model.data(model.index(row, column), Qt::BackgroundRole);
        return brush.isValid() ? brush.value<QBrush>().color() : QColor(); // invalid: the view's white
    };
    struct Case {
        int row, column;
        QColor colour;
    };
    const QColor readOnly(0xF0, 0xF0, 0xF0);
    // Rows 2 and 5 are the two ends of the training range, which shows that both belong to it.
    // Rows 1 and 12 lie just outside the ranges and keep the grey of a column that cannot be
    // edited.
    const Case cases[] = {{1, 2, readOnly},
                          {2, 2, QColor(223, 191, 191)},
                          {5, 2, QColor(223, 191, 191)},
                          {7, 2, QColor(191, 223, 191)},
                          {11, 2, QColor(191, 191, 223)},
                          {12, 2, readOnly},
                          {3, 1, QColor()}};
    for (const Case& c : cases)
        EXPECT_EQ(background(c.row, c.column), c.colour) << c.row << "," << c.column;
}

// A signal column draws its signal icons through the formatted cell and copies its raw values;
// the other columns copy what they show.
TEST_F(SpreadsheetTest, SignalColumnsDrawTheirIconsAndCopyTheirRawValues)
{
    CUDBSeriesTable table(m_db, m_aaa, 0);
    ASSERT_TRUE(table.OpenOrCreate(true, 0));
    // The column has to exist before the bars are added, since AddBars below writes into it by
    // name.
    ASSERT_TRUE(table.AddFieldColumn("Sig", kFieldTypeSignal));
    const long signal = portfoliorows::AddField(*m_db, {.dataId = m_aaa, .name = "Sig", .type = kFieldTypeSignal});
    AddBars(m_aaa, {"Close", "Sig"}, 4, [](const std::string& c, int i) {
        if (c == "Sig")
            return i % 2 ? 0.2 : -1.0;
        return 100.25 + i;
    });
    auto doc = std::make_unique<CSeriesGridDoc>(m_pool.get());
    doc->OpenSeries(m_aaa, 0);
    doc->GetViewFields().Add(std::make_unique<CViewField>(doc.get(), FieldId("AAA.Close"), kModeValue, m_aaa));
    doc->GetViewFields().Add(std::make_unique<CViewField>(doc.get(), signal, kModeValue, m_aaa));
    CSeriesGridView view(std::move(doc), m_dialogs);
    testsupport::HoldToModelContract(view.Model());
    view.resize(500, 300);
    view.show();
    view.LoadRows(true);
    FillAll(view);
    const SeriesGridModel& model = view.Model();
    const QModelIndex sig = model.index(1, 2);
    auto* cells = dynamic_cast<CGridControlDispatcher*>(view.itemDelegate());
    ASSERT_NE(cells, nullptr);
    EXPECT_NE(dynamic_cast<CFormattedStaticControl*>(cells->Control(sig)), nullptr) << "the signal cell's control";
    EXPECT_EQ(CFormattedStaticControl::SignalIcon(sig), 1) << "0.2 is an exit-short signal";
    // Only the signal column is given a control. A null result for the price cell means that the
    // delegate leaves its drawing to the view.
    EXPECT_EQ(cells->Control(model.index(1, 1)), nullptr) << "a price cell stays the view's own";

    struct Case {
        int column;
        std::string copied;
    };
    // The price's expected text is taken from the model, so it follows the field's format, while
    // the signal's is the bare number although its cell shows an icon.
    for (const Case& c : {Case{2, "0.2\n"}, Case{1, model.CellText(1, 1) + "\n"}}) {
        const std::string& expected = c.copied;
        view.selectionModel()->select(model.index(1, c.column), QItemSelectionModel::ClearAndSelect);
        // The copy command is run without a menu, so the cell it refers to has to be set by hand,
        // as opening the menu on it would.
        view.SetContextCell(1, c.column);
        ASSERT_TRUE(view.RunCommand(CSeriesGridView::kCmdCopy));
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected) << c.column;
    }
}

// "Save this Spreadsheet" records where the window stands, as the chart's save does.
TEST_F(SpreadsheetTest, SavingASpreadsheetRecordsItsPlacement)
{
    AddHistory(5);
    auto view = Open();
    FillAll(*view);
    view->setGeometry(40, 30, 480, 260);
    CSeriesGridView::Host host;
    host.saveView = [](std::string& name) {
        name = "Placed";
        return true;
    };
    view->SetHost(host);
    ASSERT_TRUE(view->SaveThisSpreadsheet());
    const ViewWindowPlacement placement = view->Document().GetWindowPlacement();
    // The window system may place the window elsewhere than asked, so the comparison uses the
    // geometry it really has.
    const QRect at = view->geometry();
    EXPECT_EQ(placement.showCommand, 1);
    EXPECT_EQ(placement.left, at.left());
    EXPECT_EQ(placement.top, at.top());
    // QRect's right and bottom are the last pixels inside, one less than left plus width. The
    // saved placement holds the edge just outside: with left 40 and width 480, right() is 519 and
    // 520 is stored.
    EXPECT_EQ(placement.right, at.right() + 1);
    EXPECT_EQ(placement.bottom, at.bottom() + 1);
}

TEST_F(SpreadsheetTest, ADeletedSeriesClosesItsWindowAndKeepsNoView)
{
    AddHistory(10);
    auto view = Open();
    FillAll(*view);
    bool gone = false;
    QObject::connect(view.get(), &CSeriesGridView::seriesGone, [&] { gone = true; });
    // The row is deleted before the notice is sent, so the document finds no such series when it
    // applies the update.
    m_db->Execute("DELETE FROM [Data] WHERE [Data ID] = ?", {foundation::DbValue(m_aaa)});
    view->Document().OnSeriesChanged({.dataId = m_aaa, .flags = kChangeRemoved});
    view->Document().ApplyPendingUpdates();
    // The signal asks the owner to close the window; the view does not delete itself. It is still
    // there at this point and is destroyed by the reset below.
    EXPECT_TRUE(gone);
    view.reset();
    // Counted after the view is destroyed, because closing is the last moment at which it could
    // still store its layout. A row written then would belong to a series that no longer exists.
    EXPECT_EQ(portfoliorows::ScalarLong(*m_db, "SELECT COUNT(*) FROM [Data Views]", "[Data ID] = ?",
                                        {foundation::DbValue(m_aaa)}),
              0);
}

TEST_F(SpreadsheetTest, RowsFromALoadStartKeepTheirOwnDates)
{
    AddHistory(30);
    auto doc = std::make_unique<CSeriesGridDoc>(m_pool.get());
    doc->OpenSeries(m_aaa, 0);
    doc->GetViewFields().Add(std::make_unique<CViewField>(doc.get(), FieldId("AAA.Close"), kModeValue, m_aaa));
    doc->SetLoadStart(DateTime(2024, 1, 12));
    CSeriesGridView view(std::move(doc), m_dialogs);
    testsupport::HoldToModelContract(view.Model());
    view.LoadRows(true);
    // Before any block is filled, a row's date is the one it will show, counted from the load start.
    ASSERT_FALSE(view.Model().IsLoaded(0));
    EXPECT_EQ(view.GetRowDate(0), DateTime(2024, 1, 12));
    EXPECT_EQ(view.GetRowDate(5), DateTime(2024, 1, 17));
    // The count is one past the last row, so there is no date to give. A null date is expected,
    // not one counted on beyond the end.
    EXPECT_EQ(view.GetRowDate(view.Model().rowCount()).GetStatus(), DateTime::Status::Null);
}

} // namespace
