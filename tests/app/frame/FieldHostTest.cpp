// What the field dialogs ask of the running program: a spreadsheet of a field through the frame's
// spreadsheet opener, and downloads of a quantiset's missing symbols through the import manager.

#include "AppTestFixture.h"

#include "app/frame/FieldCommands.h"
#include "app/frame/SpreadsheetWindow.h"
#include "app/setup/ImportSetup.h"
#include "database/portfolio/UDBDatabase.h"
#include "import/manager/ImportManager.h"
#include "views/viewdialogs/ViewSelectDialog.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace apptest {
namespace {

// Checks two requests that field dialogs make of the program: opening a spreadsheet of a field and
// importing missing symbols. Both go through the frame's FieldCommands object. The set-up adds a
// daily series with ten closes and keeps the ids of the series and its Close field, while the
// import test works without them.
class FieldHostInTheProgram : public StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        CDatabaseManager& pool = *m_program->App().Pool();
        CUDBDatabase* db = pool.AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
        ASSERT_NE(db, nullptr);
        std::vector<double> closes;
        for (int i = 0; i < 10; ++i)
            closes.push_back(10.0 + i);
        m_series = AddDailySeries(*db, "AAA", foundation::DateTime(2024, 1, 2), closes);
        // Looked up while the database is still held. The spreadsheet test checks that the id is
        // not 0 before using it.
        m_close = db->FindFieldId("Close", m_series, 0);
        pool.ReleaseDatabase("TEST", db);
    }

    int Spreadsheets()
    {
        int count = 0;
        // The comparison adds 1 for a spreadsheet and 0 for another kind of window.
        for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
            count += qobject_cast<app::SpreadsheetWindow*>(sub->widget()) != nullptr;
        return count;
    }

    long m_series = 0;
    long m_close = 0;
};

TEST_F(FieldHostInTheProgram, ASpreadsheetOfTheFieldOpensThroughTheViewChoice)
{
    app::FieldCommands& fields = Frame().Fields();
    ASSERT_TRUE(fields.CanOpenFieldView(true));
    ASSERT_NE(m_close, 0);
    // Cancelling goes first, while no sheet is open, so the expected count is 0 and then 1. The
    // reverse order would leave a sheet open during the cancelled pass.
    for (const bool accept : {false, true}) {
        // Queued before OpenFieldView, which blocks until the dialog is answered.
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<CViewSelectDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            accept ? dialog->accept() : dialog->reject();
        });
        EXPECT_EQ(fields.OpenFieldView(m_close, m_series, 0, true), accept);
        EXPECT_EQ(Spreadsheets(), accept ? 1 : 0) << "a cancelled choice opens nothing and keeps the field sheet";
    }
}

TEST_F(FieldHostInTheProgram, MissingSymbolsAreQueuedWithTheImportManager)
{
    app::FieldCommands& fields = Frame().Fields();
    ASSERT_TRUE(fields.CanImportFromDataSource());
    const foundation::DateTime first(2024, 1, 2);
    const foundation::DateTime last(2024, 3, 1);
    constexpr long kHistoryServer = 7;
    constexpr std::int32_t kDaily = 0x20001;
    // What the import layer refuses is refused here too, queueing nothing.
    EXPECT_FALSE(fields.ImportFromDataSource(1, kHistoryServer, {}, kDaily, first, last));
    EXPECT_FALSE(fields.ImportFromDataSource(1, 0, {"MSFT"}, kDaily, first, last));
    EXPECT_FALSE(fields.ImportFromDataSource(1, kHistoryServer, {"MSFT"}, 0, first, last));
    EXPECT_FALSE(fields.ImportFromDataSource(1, kHistoryServer, {"MSFT"}, kDaily, last, first));
    ASSERT_NE(m_program->App().Import(), nullptr);
    ASSERT_NE(m_program->App().Import()->Existing(), nullptr) << "the manager is made on first use";
    // The manager exists by now, so an empty queue shows that the refused calls left nothing
    // behind.
    EXPECT_EQ(m_program->App().Import()->Existing()->QueueLength(), 0u);
    EXPECT_TRUE(fields.ImportFromDataSource(1, kHistoryServer, {"MSFT"}, kDaily, first, last));
}

} // namespace
} // namespace apptest
