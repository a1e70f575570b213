#pragma once

// A fresh portfolio with a recording program behind the data dialogs: scripted boxes, a keyring
// held in memory (that can refuse), and a record of the pages, programs and sources touched.

#include "ScriptedDialogs.h"
#include "database/PortfolioRows.h"
#include "dialogs/data/DataDialogHost.h"
#include "import/ImportFixture.h"
#include "support/PortfolioBuilder.h"
#include "support/RecordingChangeNotices.h"
#include "support/RecordingCommands.h"
#include "support/RecordingDataSources.h"
#include "support/RecordingDiagnosticModeCheck.h"
#include "support/RecordingHelp.h"
#include "support/RecordingPortfolioAccess.h"
#include "support/RecordingSettings.h"
#include "support/RecordingWorkDirectoryFolder.h"
#include "support/ScriptedDialogAccess.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace datatest {

// Combines the recording bases with the dialog host interface and overrides the remaining calls
// itself. Everything is public, so a test can set an answer before a call and read the record
// after it.
class RecordingHost : public dialogs::DataDialogHost,
                      public testsupport::RecordingPortfolioAccess,
                      public testsupport::RecordingSettings,
                      public testsupport::RecordingDiagnosticModeCheck,
                      public testsupport::RecordingHelp,
                      public testsupport::ScriptedDialogAccess,
                      public testsupport::RecordingDataSources,
                      public testsupport::RecordingCommands,
                      public testsupport::RecordingChangeNotices,
                      public testsupport::RecordingWorkDirectoryFolder {
public:
    // Keeps a pointer and a reference to the database without owning it, so the database must
    // outlive the host.
    explicit RecordingHost(CUDBDatabase& database) : RecordingPortfolioAccess(&database), m_database(database) {}

    bool OpenWebPage(const std::string& address) override
    {
        m_webPages.push_back(address);
        return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
    }
    bool StartProgram(const std::string& path, const std::string& folder) override
    {
        m_programs.emplace_back(path, folder);
        return true;
    }
    // Both outputs are cleared first, so an unknown id leaves no old text in them. An account
    // counts only when both parts are filled: a stored user "ann" with an empty password returns
    // false, though user is then set to "ann".
    bool GetDataSourceAccount(long id, std::string& user, std::string& password) override
    {
        user.clear();
        password.clear();
        const auto it = m_keyring.find(id);
        if (it == m_keyring.end())
            return false;
        user = it->second.first;
        password = it->second.second;
        return !user.empty() && !password.empty();
    }
    bool SetDataSourceAccount(long id, const std::string& user, const std::string& password) override
    {
        // A refusal leaves an account stored earlier as it was.
        if (m_keyringRefuses)
            return false;
        m_keyring[id] = {user, password};
        return true;
    }
    void ReleaseDataSource(long id) override { m_released.push_back(id); }
    // An empty std::function means that no field sheets are offered, so setting m_newFieldSheet
    // switches on both this answer and the call below.
    bool CanOpenFieldSheets() const override { return static_cast<bool>(m_newFieldSheet); }
    long RunNewFieldSheet(QWidget*, long dataId, long groupId, int kindPreset, long presetFieldId) override
    {
        return m_newFieldSheet ? m_newFieldSheet(dataId, groupId, kindPreset, presetFieldId) : 0;
    }
    bool CanConfigureSolutionService() const override { return m_serviceDialogs; }
    void ConfigureSolutionService(QWidget*) override { ++m_serviceConfigurations; }
    // Queues one line of text per request, such as "group 3 source 9 MSFT 131073
    // 2024-01-02..2024-01-31". Only the first symbol is written, so the list must hold at least
    // one. The request is recorded even when the answer is a refusal.
    bool ImportFromDataSource(long groupId, long sourceId, const std::vector<std::string>& symbols,
                              std::int32_t periodicity, const foundation::DateTime& first,
                              const foundation::DateTime& last) override
    {
        m_queuedImports.push_back("group " + std::to_string(groupId) + " source " + std::to_string(sourceId) + " " +
                                  symbols.front() + " " + std::to_string(periodicity) + " " + first.Format("%Y-%m-%d") +
                                  ".." + last.Format("%Y-%m-%d"));
        return !m_importsRefused;
    }
    // Writes, for example, "group 3 file a.csv overwrite into 12"; the word "overwrite" is absent
    // when the flag is false. At least one file is required, and the message argument is left
    // untouched.
    bool ImportDataFromFile(long groupId, const std::vector<std::string>& files, bool overwrite, long seriesId,
                            std::string*) override
    {
        m_queuedImports.push_back("group " + std::to_string(groupId) + " file " + files.front() +
                                  (overwrite ? " overwrite" : "") + " into " + std::to_string(seriesId));
        return !m_importsRefused;
    }
    bool CanChangeSignalOptions() const override { return m_signalOptions != SignalOptions::None; }
    // The call is recorded whatever the answer. Only Changed returns true, so a caller can be
    // tested for what it does when the options close without a change.
    bool RunSignalOptions(QWidget*, long dataId, long groupId) override
    {
        m_signalOptionCalls.push_back({dataId, groupId, 0});
        return m_signalOptions == SignalOptions::Changed;
    }
    bool CanOpenSeriesViews() const override { return m_viewsOpen; }
    bool OpenView(long dataId, long viewId, bool chart) override
    {
        // Reuses Notice as a plain triple, with the view id in the groupId place: series 7, view 2
        // as a chart is recorded as {7, 2, 1}.
        m_openedViews.push_back({dataId, viewId, chart ? 1u : 0u});
        return m_viewsOpen;
    }
    bool RunViewRename(QWidget*, long, short, const std::string& current, std::string& entered) override
    {
        m_renamed.push_back(current);
        // Assigned even for a cancelled rename, where the caller gets an empty text together with
        // false.
        entered = m_renameTo;
        return !m_renameTo.empty();
    }

    // Three lists share this type, and what its members mean depends on the list. The defaulted
    // comparison lets a test match a whole entry at once.
    struct Notice {
        long dataId;
        long groupId;
        unsigned flags;
        bool operator==(const Notice&) const = default;
    };

    CUDBDatabase& m_database;
    std::vector<std::string> m_webPages;
    std::vector<std::pair<std::string, std::string>> m_programs;
    // Maps a data source id to its user and password, in that order.
    std::map<long, std::pair<std::string, std::string>> m_keyring;
    bool m_keyringRefuses = false;
    std::vector<long> m_released;
    std::vector<Notice> m_notices;
    bool m_viewsOpen = false;
    std::vector<Notice> m_openedViews; // series, view, chart
    std::string m_renameTo;            // what the rename dialog answers; empty: cancelled
    std::vector<std::string> m_renamed;
    bool m_serviceDialogs = false; // the program offers the service's account dialogs
    int m_serviceConfigurations = 0;
    std::vector<std::string> m_queuedImports; // what the program was asked to import
    bool m_importsRefused = false;            // the import queue refuses
    // The new-field wizard as the program runs it (data, group, kind preset, proposed field): the
    // created field's id. None: the program offers no field sheets.
    std::function<long(long, long, int, long)> m_newFieldSheet;
    // What the signal-analysis options answer: not offered, closed without a change, or changed.
    enum class SignalOptions { None, Unchanged, Changed } m_signalOptions = SignalOptions::None;
    std::vector<Notice> m_signalOptionCalls; // series, group
};

// Owns the host and ties it to the portfolio of the base fixture for the length of one test.
class DataDialogFixture : public importtest::PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        // Must follow the base SetUp, which prepares the portfolio's surroundings. The path ends
        // in a slash, so a file name can be appended directly.
        m_host.workDirectory = m_dir.string() + "/";
        // The portfolio object announces the pages' writes; the host hears them with its own.
        m_services.onSeriesNotice = [this](const foundation::SeriesNotice& notice) {
            m_host.m_notices.push_back(
                {static_cast<long>(notice.dataId), static_cast<long>(notice.groupId), notice.flags});
        };
    }
    void TearDown() override
    {
        // Each tag's count must be back at zero, so a dialog that holds the portfolio and does not
        // let go fails its test, with the tag in the message.
        for (const auto& [tag, count] : m_host.held)
            EXPECT_EQ(count, 0) << "portfolio held under " << tag;
        EXPECT_EQ(m_host.strayReleases, 0);
        // The callback captures this fixture. Removing it first keeps notices sent during the base
        // TearDown out of the host's list.
        m_services.onSeriesNotice = nullptr;
        PortfolioFixture::TearDown();
    }
    // A series of the periodicity with a value table holding "Close" and its raw field (the
    // exchange stored as the series' settings page stores it); its data id.
    long addCloseSeries(const std::string& ticker, std::int32_t period, long exchangeId = 0)
    {
        // The checks in this helper and the next are EXPECT, not ASSERT, because a fatal check
        // cannot be used in a function that returns a value. After a failure they go on and still
        // return the id.
        testsupport::PortfolioBuilder build(m_db);
        const long id = build.AddSeries(ticker, period);
        // Exchange 0 means none, so the settings are not written at all in that case.
        if (exchangeId != 0)
            EXPECT_EQ(m_db.StoreSeriesSettings(id, {.exchangeId = exchangeId}, true),
                      database::SeriesSettingsCheck::kStored);
        CUDBSeriesTable table(&m_db, id, 0);
        EXPECT_TRUE(table.OpenOrCreate(true, 0));
        EXPECT_TRUE(table.AddFieldColumn("Close", kFieldTypeValue));
        table.Close();
        build.AddField({.name = "Close", .dataId = id});
        return id;
    }
    // A series of the periodicity with raw bar fields and its bars (open = high = low = close,
    // closes 10, 11, ..., volume 100).
    long addSeries(const std::string& ticker, std::int32_t period, const std::vector<foundation::DateTime>& dates,
                   long exchangeId = 0)
    {
        // Supplies the series, its value table and the "Close" column, which is why the loop below
        // leaves "Close" out and the table is opened with false this time.
        const long id = addCloseSeries(ticker, period, exchangeId);
        CUDBSeriesTable table(&m_db, id, 0);
        EXPECT_TRUE(table.OpenOrCreate(false, 0));
        testsupport::PortfolioBuilder build(m_db);
        // Each name needs both a column in the value table and a row describing the field; the
        // bars are added only after all of them exist.
        for (const char* column : {"Open", "High", "Low", "Volume", "Open Interest"}) {
            EXPECT_TRUE(table.AddFieldColumn(column, kFieldTypeValue));
            build.AddField({.name = column, .dataId = id});
        }
        std::vector<testsupport::PortfolioBuilder::Bar> bars;
        double close = 10;
        // Closes follow the order of the dates as passed, without sorting: three dates get 10, 11
        // and 12.
        for (const foundation::DateTime& date : dates) {
            bars.push_back({.date = date,
                            .close = close,
                            .open = close,
                            .high = close,
                            .low = close,
                            .volume = 100,
                            .openInterest = 0});
            close += 1;
        }
        build.AddBars(id, bars);
        return id;
    }
    std::vector<std::string> titles() const { return m_host.boxes.Titles(); }

    // Base members are built before this one and destroyed after it, so m_db is there for the
    // host's whole life.
    RecordingHost m_host{m_db};
};

} // namespace datatest
