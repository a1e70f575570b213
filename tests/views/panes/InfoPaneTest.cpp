// The information pane over a small portfolio: it follows the selection with the last close and
// its change, reacts to change announcements, and keeps notes (add, edit, delete, export).

#include "InfoPaneFixture.h"
#include "database/common/ChangeFlags.h"
#include "support/LocaleText.h"

#include "dialogs/common/formats/DisplayFormat.h"
#include "views/grid/GridCells.h"
#include "views/grid/GridTableModel.h"
#include "views/panes/info/InfoNotes.h"
#include "views/viewmodel/ViewModelTypes.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <fstream>
#include <sstream>

namespace infotest {
namespace {

using Answer = dialogs::DialogServices::Answer;

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(InfoPaneTest, FollowsTheSelectionWithLastCloseAndChange)
{
    // What the cells compute, written the C way (the locale tables show the locale forms).
    const PointDecimals pointDecimals;
    EXPECT_EQ(Cell(1, 1), " Information View");
    EXPECT_EQ(Cell(2, 1), "<No Selection>");
    EXPECT_FALSE(RowShown(3));
    EXPECT_FALSE(RowShown(4));

    // Before the timer step the values are placeholders.
    m_pane->OnSelectionMessage({m_tech, m_aaa, 0}, false);
    EXPECT_EQ(Cell(3, 2), "...");
    Settle();
    EXPECT_EQ(Cell(2, 1), "AAA Corp.");
    EXPECT_EQ(Cell(2, 4), "AAA");
    EXPECT_EQ(Cell(1, 5), "Chart");
    EXPECT_TRUE(RowShown(3));
    EXPECT_EQ(Cell(3, 2), "12.34");
    EXPECT_EQ(m_pane->Model().Cell(2, 1).flags, CInfoGridWindow::kValueFormat2);
    EXPECT_EQ(Cell(3, 4), "+0.04  (+0.3%)");
    EXPECT_TRUE(RowShown(4));
    EXPECT_NE(Cell(4, 2).find("2024"), std::string::npos) << Cell(4, 2);

    struct Case {
        const char* name;
        long group, data, field;
        const char* last;
        const char* change;
    };
    const Case cases[] = {
        // A third decimal switches both cells to four.
        {"BBB Corp.", m_tech, m_bbb, 0, "12.3450", "+0.0450  (+0.4%)"},
        // A previous close of 0 has no change.
        {"CCC Corp.", m_energy, m_ccc, 0, "5.00", "n/a"},
        // Intraday: from the last close of the previous day (21), not the previous bar (21.5).
        {"DDD Corp.", m_energy, m_ddd, 0, "22.00", "+1.00  (+4.8%)"},
        // A field shows its data series.
        {"AAA Corp.", 0, 0, CloseFieldOf(m_aaa), "12.34", "+0.04  (+0.3%)"},
    };
    for (const Case& c : cases) {
        Select(c.group, c.data, c.field);
        EXPECT_EQ(Cell(2, 1), c.name);
        EXPECT_EQ(Cell(3, 2), c.last) << c.name;
        EXPECT_EQ(Cell(3, 4), c.change) << c.name;
    }

    // A group: no Last and Change row, no Chart button, and " and earlier" when a member series
    // ended on an earlier day.
    Select(m_tech, 0);
    EXPECT_EQ(Cell(2, 1), "Tech");
    EXPECT_FALSE(RowShown(3));
    EXPECT_EQ(Cell(1, 5), "");
    EXPECT_TRUE(Cell(4, 2).ends_with(" and earlier")) << Cell(4, 2);
    Select(m_energy, 0);
    EXPECT_FALSE(Cell(4, 2).ends_with(" and earlier")) << Cell(4, 2);

    Select(0, 0);
    EXPECT_EQ(Cell(2, 1), "<No Selection>");
    EXPECT_FALSE(RowShown(4));
}

TEST_F(InfoPaneTest, ChartButtonAndHelpGoToTheFrame)
{
    m_pane->OpenChart();
    EXPECT_TRUE(m_services.opened.empty()) << "no series, no chart";
    Select(m_tech, m_bbb);
    m_pane->OpenChart();
    ASSERT_EQ(m_services.opened.size(), 1u);
    EXPECT_EQ(m_services.opened[0].kind, "chart");
    EXPECT_EQ(m_services.opened[0].dataId, m_bbb);
    EXPECT_EQ(m_services.opened[0].groupId, m_tech);
    EXPECT_EQ(m_services.opened[0].viewId, viewmodel::kDefaultViewId);
    m_pane->ShowHelp();
    m_pane->ShowVideoHelp();
    EXPECT_EQ(m_services.helpTopics, std::vector<long>{131204});
    EXPECT_EQ(m_services.help, std::vector<std::string>{"InfoViewMenu"});
}

TEST_F(InfoPaneTest, TheButtonsAndTheMenuActOnTheirRows)
{
    Select(m_tech, m_aaa);
    auto click = [this](int row, int column) {
        const QRect cell = m_pane->visualRect(m_pane->Model().index(row - 1, column - 1));
        QTest::mouseClick(m_pane->viewport(), Qt::LeftButton, {}, cell.center());
    };
    click(4, 5); // Add Note
    ASSERT_EQ(m_pane->NoteCount(), 1);
    EXPECT_TRUE(m_pane->IsEditingNote());
    QTest::keyClicks(Editor(), "from the button");
    QTest::keyClick(Editor(), Qt::Key_Return);
    EXPECT_EQ(StoredNotes("Data ID", m_aaa)[0].text, "from the button");

    // The menu of a note's text row acts on its header row.
    EXPECT_EQ(m_pane->MenuStateAt(6).noteHeaderRow, 5);
    EXPECT_TRUE(m_pane->MenuStateAt(5).editDelete);
    EXPECT_FALSE(m_pane->MenuStateAt(3).editDelete);
    EXPECT_TRUE(m_pane->MenuStateAt(3).chart);

    click(5, 5); // Edit
    EXPECT_TRUE(m_pane->IsEditingNote());
    QTest::keyClick(Editor(), Qt::Key_Return);
    m_dialogs.QueueAnswer(Answer::Yes);
    click(5, 6); // Del
    EXPECT_EQ(m_dialogs.Titles(), std::vector<std::string>{"Delete Note?"});
    EXPECT_EQ(m_pane->NoteCount(), 0);

    click(1, 5); // Chart
    EXPECT_EQ(m_services.opened.size(), 1u);
    Select(m_tech, 0);
    EXPECT_FALSE(m_pane->MenuStateAt(3).chart);
    click(1, 5);
    EXPECT_EQ(m_services.opened.size(), 1u) << "no Chart button for a group";
}

TEST_F(InfoPaneTest, TheExportButtonIsThereInDiagnosticModeOnly)
{
    EXPECT_EQ(Cell(2, 5), "");
    m_app.SetDiagnosticMode(true);
    CInfoGridWindow diagnostic(m_pool.get(), m_dialogs, m_services);
    diagnostic.InitializeGrid({m_tech, m_aaa, 0});
    EXPECT_EQ(diagnostic.CellText(2, 5).toStdString(), "BW: Export");
    EXPECT_EQ(diagnostic.columnSpan(1, 3), 1) << "the ticker keeps column 4 alone";
    EXPECT_EQ(m_pane->columnSpan(1, 3), 3);
    diagnostic.StopLoading();
    m_app.SetDiagnosticMode(false);
}

TEST_F(InfoPaneTest, NarrowPanesShortenTheChangeLabel)
{
    EXPECT_EQ(CInfoGridWindow::ChangeLabel(65), "Change:");
    EXPECT_EQ(CInfoGridWindow::ChangeLabel(64), "Chng:");
    EXPECT_EQ(CInfoGridWindow::ChangeLabel(33), "Chng:");
    EXPECT_EQ(CInfoGridWindow::ChangeLabel(32), "");
    m_pane->resize(240 + m_pane->width() - m_pane->viewport()->width(), 600);
    EXPECT_EQ(m_pane->columnWidth(3), 0);
    EXPECT_EQ(m_pane->columnWidth(2), 45);
    EXPECT_EQ(Cell(3, 3), "Chng:");
    m_pane->resize(500 + m_pane->width() - m_pane->viewport()->width(), 600);
    EXPECT_EQ(m_pane->columnWidth(3), 240);
    EXPECT_EQ(Cell(3, 3), "Change:");
}

TEST_F(InfoPaneTest, OnlyChangesOfTheShownItemReloadIt)
{
    // What the cells compute, written the C way (the locale tables show the locale forms).
    const PointDecimals pointDecimals;
    Select(m_tech, m_aaa);
    testsupport::PortfolioBuilder builder(*m_db);
    builder.AddBars(m_aaa, {{.date = DateTime(2024, 1, 8), .close = 13.0}});
    const long otherField = builder.AddField({.name = "Volume", .dataId = m_aaa});

    m_pane->OnSeriesChanged({.dataId = m_bbb, .groupId = m_tech, .flags = kChangeRemoved});
    m_pane->OnFieldChangeNotice(CloseFieldOf(m_bbb), 0x2);
    m_pane->OnFieldChangeNotice(otherField, 0x2);
    m_pane->OnSeriesChanged(
        {.dataId = m_aaa, .groupId = m_tech, .flags = kChangeCreated}); // a change kind the pane ignores
    m_pane->ApplyPendingUpdates();
    Settle();
    EXPECT_EQ(Cell(3, 2), "12.34");

    m_pane->OnFieldChangeNotice(CloseFieldOf(m_aaa), 0x200);
    m_pane->ApplyPendingUpdates();
    Settle();
    EXPECT_EQ(Cell(3, 2), "13.00");
    EXPECT_EQ(Cell(3, 4), "+0.66  (+5.3%)");

    m_db->Execute("UPDATE [Data] SET [Name] = ? WHERE [Data ID] = ?",
                  {DbValue(std::string("Renamed")), DbValue(m_aaa)});
    m_pane->OnSeriesChanged({.dataId = m_aaa, .groupId = m_tech, .flags = kChangeRenamed});
    m_pane->ApplyPendingUpdates();
    Settle();
    EXPECT_EQ(Cell(2, 1), "Renamed");
}

// A stream's value notices of the shown series (a notice every 33 ms, the loading tick every
// 250 ms): the pane shows each new close at once and its notes, whose loading a notice started
// over before, finish loading between the notices and stay listed.
TEST_F(InfoPaneTest, AStreamOfValueNoticesLetsTheNotesFinishLoading)
{
    // What the cells compute, written the C way.
    const PointDecimals pointDecimals;
    Select(m_tech, m_aaa);
    for (const char* text : {"first", "second"}) {
        m_pane->AddNote();
        auto* editor = Editor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    Select(m_tech, m_bbb);
    // The user comes back to AAA: its notes load one per tick while the stream runs.
    m_pane->OnSelectionMessage({m_tech, m_aaa, 0}, false);
    ASSERT_TRUE(m_pane->IsLoading());
    testsupport::PortfolioBuilder builder(*m_db);
    constexpr int kNoticesPerTick = 7;
    int notices = 0;
    for (; notices < 20 * kNoticesPerTick && m_pane->IsLoading(); ++notices) {
        m_pane->OnSeriesChanged({.dataId = m_aaa, .groupId = m_tech, .flags = kChangeValues});
        m_pane->OnFieldChangeNotice(CloseFieldOf(m_aaa), 0x200);
        m_pane->ApplyPendingUpdates();
        if (notices % kNoticesPerTick == kNoticesPerTick - 1)
            m_pane->OnLoadTimer();
    }
    EXPECT_FALSE(m_pane->IsLoading()) << "still loading after " << notices << " notices";
    EXPECT_EQ(m_pane->NoteCount(), 2);
    builder.AddBars(m_aaa, {{.date = DateTime(2024, 1, 8), .close = 13.0}});
    m_pane->OnSeriesChanged({.dataId = m_aaa, .groupId = m_tech, .flags = kChangeValues});
    m_pane->ApplyPendingUpdates();
    EXPECT_EQ(Cell(3, 2), "13.00") << "the new close, shown without waiting for a tick";
    EXPECT_FALSE(m_pane->IsLoading());
    EXPECT_EQ(m_pane->NoteCount(), 2);
}

TEST_F(InfoPaneTest, NotesAreAddedEditedAndListedNewestFirst)
{
    Select(m_tech, m_aaa);
    m_pane->AddNote();
    ASSERT_EQ(m_pane->NoteCount(), 1);
    // The new note opens for editing in a tall text row below its header.
    EXPECT_TRUE(m_pane->IsEditingNote());
    EXPECT_EQ(m_pane->rowHeight(5), 100);
    EXPECT_EQ(Cell(5, 1), "Monday, March 3, 2008 9:05:07");
    EXPECT_EQ(Cell(5, 5), "Edit");
    EXPECT_EQ(Cell(5, 6), "Del");
    EXPECT_EQ(m_pane->GetNoteDate(6).Value(), DateTime(2008, 3, 3, 9, 5, 7).Value());
    auto* editor = Editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "Earnings <b>beat</b>");
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(editor, "second line");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(m_pane->IsEditingNote());
    ASSERT_EQ(StoredNotes("Data ID", m_aaa).size(), 1u);
    EXPECT_EQ(StoredNotes("Data ID", m_aaa)[0].text, "Earnings <b>beat</b>\nsecond line");
    EXPECT_EQ(Cell(6, 1), "Earnings <b>beat</b>\nsecond line");

    // A second note in the same second stays a note of its own, and editing it leaves the first.
    m_pane->AddNote();
    ASSERT_EQ(m_pane->NoteCount(), 2);
    editor = Editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "later");
    QTest::keyClick(editor, Qt::Key_Return);
    const auto stored = StoredNotes("Data ID", m_aaa);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].text, "Earnings <b>beat</b>\nsecond line");
    EXPECT_EQ(stored[1].text, "later");
    EXPECT_EQ(Cell(6, 1), "later");
    EXPECT_EQ(Cell(8, 1), "Earnings <b>beat</b>\nsecond line");

    // Editing an existing note; a new selection ends the edit and keeps the text.
    m_pane->EditNote(7);
    editor = Editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "!");
    Select(m_tech, m_bbb);
    EXPECT_EQ(StoredNotes("Data ID", m_aaa)[0].text, "Earnings <b>beat</b>\nsecond line!");
    EXPECT_EQ(m_pane->NoteCount(), 0);
    Select(m_tech, m_aaa);
    EXPECT_EQ(m_pane->NoteCount(), 2);

    // A picture of the pane with its notes, for a look by eye.
    const std::filesystem::path artifacts = testsupport::BuildDir() / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    EXPECT_TRUE(m_pane->grab().save(QString::fromStdString((artifacts / "information-view.png").string())));

    // Notes are loaded one per timer step.
    m_pane->OnSelectionMessage({m_tech, m_aaa, 0}, true);
    m_pane->OnLoadTimer(); // the values
    m_pane->OnLoadTimer(); // the first note
    EXPECT_EQ(m_pane->NoteCount(), 1);
    m_pane->FinishLoadingNotes();
    EXPECT_EQ(m_pane->NoteCount(), 2);
}

TEST_F(InfoPaneTest, InVideoModeNewNotesTakeTheEveningOfThePortfoliosLastDay)
{
    m_services.videoMode = true;
    Select(m_tech, m_aaa);
    m_pane->AddNote();
    ASSERT_EQ(StoredNotes("Data ID", m_aaa).size(), 1u);
    EXPECT_EQ(StoredNotes("Data ID", m_aaa)[0].created.Format("%Y-%m-%d %H:%M:%S"), "2024-01-05 19:30:00");
}

TEST_F(InfoPaneTest, DeletingANoteAsksFirst)
{
    Select(m_tech, m_aaa);
    views::InfoNoteStore::Add(*m_db, {m_aaa, 0}, DateTime(2008, 3, 1, 10, 0, 0));
    m_db->Execute("UPDATE [Notes] SET [Text] = ?", {DbValue(std::string("Check the split"))});
    Select(m_tech, m_aaa, 0, true);
    ASSERT_EQ(m_pane->NoteCount(), 1);

    m_dialogs.QueueAnswer(Answer::No);
    m_pane->DeleteNote(6);
    ASSERT_EQ(m_dialogs.Boxes().size(), 1u);
    EXPECT_EQ(m_dialogs.Boxes()[0].title, "Delete Note?");
    EXPECT_EQ(m_dialogs.Boxes()[0].text,
              "Are you sure that you want to delete the note for AAA Corp.\nthat was created "
              "on Saturday, March 1, 2008 10:00:00?\n\n\"Check the split\"");
    EXPECT_EQ(m_dialogs.Boxes()[0].buttons, dialogs::DialogServices::Buttons::YesNo);
    EXPECT_EQ(m_pane->NoteCount(), 1);
    EXPECT_EQ(StoredNotes("Data ID", m_aaa).size(), 1u);

    m_dialogs.QueueAnswer(Answer::Yes);
    m_pane->DeleteNote(5);
    EXPECT_EQ(m_pane->NoteCount(), 0);
    EXPECT_TRUE(StoredNotes("Data ID", m_aaa).empty());
    m_pane->DeleteNote(5);
    EXPECT_EQ(m_dialogs.Boxes().size(), 2u) << "no note, no question";
}

TEST_F(InfoPaneTest, KeptNotesCannotBeEditedAndDeletingOnlyHidesThem)
{
    portfoliorows::Insert(*m_db, "Notes",
                          {{"Data ID", DbValue(m_ccc)},
                           {"Group ID", DbValue(0L)},
                           {"Date Time", DbValue(DateTime(2008, 1, 2, 8, 0, 0))},
                           {"Flags", DbValue(1L)},
                           {"Text", DbValue(std::string("From the service"))}});
    Select(m_energy, m_ccc);
    ASSERT_EQ(m_pane->NoteCount(), 1);
    EXPECT_EQ(Cell(5, 5), "") << "no Edit button";
    EXPECT_EQ(Cell(5, 6), "Del");
    EXPECT_EQ(m_pane->Model().Cell(4, 0).icon.m_icon, 6);
    m_pane->EditNote(5);
    EXPECT_FALSE(m_pane->IsEditingNote());

    m_dialogs.QueueAnswer(Answer::Yes);
    m_pane->DeleteNote(5);
    EXPECT_EQ(m_pane->NoteCount(), 0);
    const auto stored = StoredNotes("Data ID", m_ccc);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].flags, 0x3);
    EXPECT_EQ(stored[0].text, "");
}

TEST_F(InfoPaneTest, ANoteIsFoundByItsRowNotByItsTime)
{
    views::InfoNoteStore::Add(*m_db, {m_aaa, 0}, DateTime(2008, 3, 1, 10, 0, 0));
    const auto notes = views::InfoNoteStore::Load(*m_db, {m_aaa, 0}, true);
    ASSERT_EQ(notes.size(), 1u);
    // Same owner and second, another row: the note is not found.
    views::InfoNote stale = notes[0];
    stale.rowId += 100;
    EXPECT_FALSE(views::InfoNoteStore::StoreText(*m_db, {m_aaa, 0}, stale, "x"));
    // Same row, another owner or another time: not found either.
    EXPECT_FALSE(views::InfoNoteStore::StoreText(*m_db, {m_bbb, 0}, notes[0], "x"));
    views::InfoNote moved = notes[0];
    moved.created = DateTime(2008, 3, 1, 10, 0, 1);
    EXPECT_FALSE(views::InfoNoteStore::Delete(*m_db, {m_aaa, 0}, moved));
    EXPECT_TRUE(views::InfoNoteStore::StoreText(*m_db, {m_aaa, 0}, notes[0], "quote \" and '; DROP TABLE [Notes]"));
    EXPECT_EQ(StoredNotes("Data ID", m_aaa)[0].text, "quote \" and '; DROP TABLE [Notes]");
}

TEST_F(InfoPaneTest, NothingSelectedKeepsNotesOfGroupZero)
{
    m_pane->AddNote();
    QTest::keyClick(Editor(), Qt::Key_Return);
    const auto stored = StoredNotes("Group ID", 0);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(portfoliorows::ScalarLong(*m_db, "SELECT [Data ID] FROM [Notes]", {}, {}), 0);
    EXPECT_EQ(m_pane->NoteCount(), 1) << "the full reload after an add lists them";
    Select(0, 0, 0, true);
    EXPECT_EQ(m_pane->NoteCount(), 0) << "the timed loading lists nothing without a selection";
    // Without a date row there is no button of that row to paint over the one above.
    EXPECT_FALSE(RowShown(4));
    EXPECT_EQ(Cell(4, 5), "");
    Select(m_tech, m_aaa);
    EXPECT_TRUE(RowShown(4));
    EXPECT_EQ(Cell(4, 5), "Add Note");
}

TEST_F(InfoPaneTest, NotesAreExportedAsANotesFile)
{
    Select(m_tech, 0);
    views::InfoNoteStore::Add(*m_db, {0, m_tech}, DateTime(2008, 3, 3, 9, 5, 7));
    views::InfoNoteStore::Add(*m_db, {0, m_tech}, DateTime(2008, 2, 1, 14, 30, 0));
    views::InfoNoteStore::Add(*m_db, {0, m_tech}, DateTime(2008, 2, 2, 0, 0, 0));
    m_db->Execute("UPDATE [Notes] SET [Text] = ? WHERE [Date Time] = ?",
                  {DbValue(std::string("line one\nline two")), DbValue(DateTime(2008, 3, 3, 9, 5, 7))});
    m_db->Execute("UPDATE [Notes] SET [Flags] = 2 WHERE [Date Time] = ?", {DbValue(DateTime(2008, 2, 2, 0, 0, 0))});

    const std::filesystem::path target = m_dir / "out" / "tech.vqn";
    std::filesystem::create_directories(target.parent_path());
    m_dialogs.QueueChoice(target.string());
    m_pane->ExportNotes();
    ASSERT_EQ(m_dialogs.Boxes().size(), 1u);
    EXPECT_EQ(m_dialogs.Boxes()[0].title, "BWMode: Export Notes For BWGroup");
    EXPECT_TRUE(m_dialogs.Boxes()[0].text.ends_with("/BWGroup.vqn")) << m_dialogs.Boxes()[0].text;
    EXPECT_EQ(ReadFile(target), "DATETIME: 02/01/2008 14:30:00\r\nTEXT_START\r\n\r\nTEXT_END\r\n"
                                "DATETIME: 03/03/2008 9:5:07\r\nTEXT_START\r\nline one\r\nline two\r\nTEXT_END\r\n");
    // The chosen folder is where the next export starts.
    m_dialogs.QueueChoice({});
    m_pane->ExportNotes();
    EXPECT_EQ(m_dialogs.Boxes()[1].text, (target.parent_path() / "BWGroup.vqn").string());

    // A write that fails says why and leaves what was there: a folder that is missing, and a
    // target that cannot be replaced (a folder of that name).
    const std::filesystem::path missing = m_dir / "missing" / "tech.vqn";
    const std::filesystem::path taken = m_dir / "out" / "taken.vqn";
    std::filesystem::create_directories(taken);
    for (const std::filesystem::path& bad : {missing, taken}) {
        const size_t before = m_dialogs.Boxes().size();
        m_dialogs.QueueChoice(bad.string());
        m_pane->ExportNotes();
        ASSERT_EQ(m_dialogs.Boxes().size(), before + 2) << bad;
        const auto& box = m_dialogs.Boxes().back();
        EXPECT_EQ(box.title, "Error Creating File");
        EXPECT_TRUE(box.text.starts_with("There was an error creating the file " + bad.string() + "\n\n"));
        EXPECT_GT(box.text.size(), ("There was an error creating the file " + bad.string() + "\n\n").size());
    }
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
    EXPECT_TRUE(std::filesystem::is_directory(taken));
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(target.parent_path()))
        ++files;
    EXPECT_EQ(files, 2) << "the notes file and the folder, no temporary left behind";
    // The last good folder is still the one proposed.
    m_dialogs.QueueChoice({});
    m_pane->ExportNotes();
    EXPECT_EQ(m_dialogs.Boxes().back().text, (target.parent_path() / "BWGroup.vqn").string());
}

TEST_F(InfoPaneTest, ASeriesExportIsNamedAfterItsTicker)
{
    m_db->Execute("UPDATE [Data] SET [Ticker] = ? WHERE [Data ID] = ?",
                  {DbValue(std::string("../BRK/B")), DbValue(m_bbb)});
    Select(m_tech, m_bbb);
    m_pane->ExportNotes();
    ASSERT_EQ(m_dialogs.Boxes().size(), 1u);
    EXPECT_EQ(m_dialogs.Boxes()[0].title, "BWMode: Export Notes For ../BRK/B");
    EXPECT_TRUE(m_dialogs.Boxes()[0].text.ends_with("/.._BRK_B.vqn")) << m_dialogs.Boxes()[0].text;
    EXPECT_EQ(Cell(2, 4), "../BRK/B");
}

} // namespace
} // namespace infotest
