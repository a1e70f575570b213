/*
 * Gives each test its own database in a temporary folder, filled with known groups and price bars,
 * and an information pane that is driven without waiting for real timers. SetUp goes from the
 * application services through the database, its tables and rows to the pane, and TearDown takes
 * them down in the opposite order. A test changes the selection through Select, which also runs
 * the loading to its end, and then reads the grid with Cell and RowShown or the database with
 * StoredNotes. The services object supplies the clock and the video mode, and both can be set by a
 * test.
 */
#pragma once

// A small portfolio for the information pane: groups "Tech" (AAA, BBB) and "Energy" (CCC, and the
// five-minute series DDD) with a few bars each, a pane over it with scripted dialogs, and a
// recording of what the pane asks of the frame.

#include "BuildDir.h"
#include "database/PortfolioRows.h"
#include "dialogs/ScriptedDialogs.h"

#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "database/portfolio/tables/UDBNotesTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "foundation/AppServices.h"
#include "foundation/time/Period.h"
#include "support/FakeServices.h"
#include "support/FormattedDateTexts.h"
#include "support/PortfolioBuilder.h"
#include "support/RecordingHelp.h"
#include "support/RecordingViews.h"
#include "views/panes/info/InfoGridWindow.h"
#include "views/panes/info/InfoPaneServices.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace infotest {

using foundation::DateTime;
using foundation::DbValue;

class RecordingInfoServices : public views::InfoPaneServices,
                              public testsupport::RecordingHelp,
                              public testsupport::RecordingViews,
                              public testsupport::FormattedDateTexts {
public:
    bool IsVideoMode() const override { return videoMode; }
    DateTime Now() const override { return now; }

    bool videoMode = false;
    // A fixed time, so that what depends on the clock does not change with the day the tests run.
    DateTime now{2008, 3, 3, 9, 5, 7};
};

class InfoPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The services that were installed before are kept, because TearDown has to put them back
        // for whatever runs next in the process.
        m_previous = foundation::InstallAppServices(&m_app);
        m_dir = portfoliorows::MakeTempDir("orvanta-info-");
        foundation::App().SetWorkDirectory(m_dir.string() + "/");
        foundation::App().ClearMessages();
        // The function database keeps the user's settings (the notes folder).
        std::filesystem::copy_file(testsupport::BuildDataDir() / "Seed/BWVQSeed.mdb", m_dir / "BWVQMain.mdb");
        m_pool = std::make_unique<CDatabaseManager>();
        m_db = m_pool->AcquirePortfolioDatabase("T", kAcquireNoMessageBox | CUDBDatabase::kOpenCreate |
                                                         CUDBDatabase::kOpenCheckSchema);
        ASSERT_NE(m_db, nullptr);
        // These table objects are here to create their tables: the update and the inserts below go
        // straight to the database and need them to exist.
        CUDBGroupsTable groups(m_db);
        ASSERT_TRUE(groups.OpenOrCreate(true, 0));
        CUDBNotesTable notes(m_db);
        ASSERT_TRUE(notes.OpenOrCreate(true, 0));
        CUDBDataTable data(m_db);
        ASSERT_TRUE(data.OpenOrCreate(true, 0));
        CUDBFieldsTable fields(m_db);
        ASSERT_TRUE(fields.OpenOrCreate(true, 0));
        // The portfolio itself (group 1) ends on the last day of its series.
        m_db->Execute("UPDATE [Groups & Portfolios] SET [Earliest Last Date] = ?, [Latest Last Date] = ? WHERE "
                      "[Group ID] = 1",
                      {DbValue(DateTime(2024, 1, 4)), DbValue(DateTime(2024, 1, 5, 9, 35, 0))});
        // AAA ends on 5 January and BBB on 4 January, so the earliest last date is the 4th and the
        // latest the 5th.
        m_tech = AddGroup("Tech", DateTime(2024, 1, 4), DateTime(2024, 1, 5));
        m_energy = AddGroup("Energy", DateTime(2024, 1, 5, 9, 35, 0), DateTime(2024, 1, 5, 9, 35, 0));
        m_aaa = AddSeries("AAA", foundation::kPeriodDaily,
                          {{DateTime(2024, 1, 3), 12.1}, {DateTime(2024, 1, 4), 12.3}, {DateTime(2024, 1, 5), 12.34}});
        m_bbb =
            AddSeries("BBB", foundation::kPeriodDaily, {{DateTime(2024, 1, 3), 12.3}, {DateTime(2024, 1, 4), 12.345}});
        // The close before the last one is 0.0, so a change in percent has nothing to divide by.
        m_ccc = AddSeries("CCC", foundation::kPeriodDaily, {{DateTime(2024, 1, 4), 0.0}, {DateTime(2024, 1, 5), 5.0}});
        // Five-minute bars: the change runs from the last close of the day before.
        m_ddd = AddSeries("DDD", foundation::kPeriodIntradayBit | 5,
                          {{DateTime(2024, 1, 4, 15, 55, 0), 20.0},
                           {DateTime(2024, 1, 4, 16, 0, 0), 21.0},
                           {DateTime(2024, 1, 5, 9, 30, 0), 21.5},
                           {DateTime(2024, 1, 5, 9, 35, 0), 22.0}});
        // Built after the rows are in, so its first load finds them. It gets a bare pointer to the
        // pool and must not outlive it.
        m_pane = std::make_unique<CInfoGridWindow>(m_pool.get(), m_dialogs, m_services);
        m_pane->resize(420, 600);
        m_pane->InitializeGrid({});
        m_pane->show();
        Settle();
    }
    void TearDown() override
    {
        // The pane goes first, as it works on the pool. The database is then handed back under the
        // name it was acquired with, before the pool itself goes.
        m_pane.reset();
        // A failed ASSERT in SetUp skips the test body but still runs TearDown, so the database
        // may never have been opened.
        if (m_db)
            m_pool->ReleaseDatabase("T", m_db);
        m_db = nullptr;
        m_pool.reset();
        // The folder is removed only once the pool that opened files in it is gone.
        std::filesystem::remove_all(m_dir);
        foundation::InstallAppServices(m_previous);
    }

    // Written by hand: the pane shows the group's periodicity and last dates, which no write sets
    // on a group without members.
    long AddGroup(const std::string& name, const DateTime& earliestLast, const DateTime& latestLast)
    {
        portfoliorows::Insert(*m_db, "Groups & Portfolios",
                              {{"Parent ID", DbValue(1L)},
                               {"Name", DbValue(name)},
                               {"Period Flags", DbValue(static_cast<long>(foundation::kPeriodDaily))},
                               {"Earliest Last Date", DbValue(earliestLast)},
                               {"Latest Last Date", DbValue(latestLast)}});
        // Takes the highest id as that of the new row, which holds as long as ids grow and nothing
        // else inserts a group in between.
        return portfoliorows::ScalarLong(*m_db, "SELECT MAX([Group ID]) FROM [Groups & Portfolios]", {}, {});
    }
    long AddSeries(const std::string& ticker, std::int32_t period, const std::vector<std::pair<DateTime, double>>& bars)
    {
        testsupport::PortfolioBuilder builder(*m_db);
        const long id = builder.AddSeries(ticker, period, ticker + " Corp.");
        builder.AddRawColumns(id, {"Close"});
        std::vector<testsupport::PortfolioBuilder::Bar> closes;
        for (const auto& [date, close] : bars)
            closes.push_back({.date = date, .close = close});
        builder.AddBars(id, closes);
        return id;
    }
    long CloseFieldOf(long dataId) { return m_db->FindSeriesFieldId(dataId, "Close", true); }

    // Runs the pane's timer steps until the values and notes are in.
    void Settle()
    {
        // Calls the timer step directly, so no event loop is needed. The limit of 1000 steps keeps
        // a pane that never finishes loading from hanging the test.
        for (int i = 0; i < 1000 && m_pane->IsLoading(); ++i)
            m_pane->OnLoadTimer();
    }
    void Select(long groupId, long dataId, long fieldId = 0, bool force = false)
    {
        m_pane->OnSelectionMessage({groupId, dataId, fieldId}, force);
        Settle();
    }
    std::string Cell(int row, int column) const { return m_pane->CellText(row, column).toStdString(); }
    // Rows are counted from 1 here and from 0 in Qt, so row 1 is Qt's row 0. A row of zero height
    // counts as not shown, even if it is not hidden.
    bool RowShown(int row) const { return !m_pane->isRowHidden(row - 1) && m_pane->rowHeight(row - 1) > 0; }

    // The stored notes of an owner column (flags, text), oldest first.
    struct StoredNote {
        long flags;
        std::string text;
        DateTime created;
    };
    std::vector<StoredNote> StoredNotes(const std::string& ownerColumn, long id)
    {
        std::vector<StoredNote> notes;
        CDaoRecordset set(m_db);
        // A column name cannot be bound as a parameter, so it goes into the text in brackets,
        // while the id is bound to the question mark.
        set.m_filter = "[" + ownerColumn + "] = ?";
        set.m_filterParams = {DbValue(id)};
        set.m_sort = "[Date Time]";
        set.Open(kScan, "SELECT [Flags], [Text], [Date Time] FROM [Notes]");
        for (; !set.IsEOF(); set.MoveNext())
            notes.push_back({static_cast<long>(set.GetFieldVariantByIndex(0).AsInt()),
                             set.GetFieldVariantByIndex(1).AsText(), set.GetFieldVariantByIndex(2).AsDate()});
        return notes;
    }

    // The open note editor; one closed before is gone by then.
    QPlainTextEdit* Editor() const
    {
        // Qt deletes a closed editor only when its deferred delete is delivered, and until then
        // findChild could still return it. The result is null when no note is being edited.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_pane->viewport()->findChild<QPlainTextEdit*>();
    }

    testsupport::FakeServices m_app; // grants the series locks
    foundation::AppServices* m_previous = nullptr;
    std::filesystem::path m_dir;
    std::unique_ptr<CDatabaseManager> m_pool;
    CUDBDatabase* m_db = nullptr;
    dialogs::test::ScriptedDialogs m_dialogs;
    RecordingInfoServices m_services;
    std::unique_ptr<CInfoGridWindow> m_pane;
    long m_tech = 0, m_energy = 0, m_aaa = 0, m_bbb = 0, m_ccc = 0, m_ddd = 0;
};

} // namespace infotest
