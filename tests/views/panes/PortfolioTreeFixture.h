#pragma once

// Fixture of the portfolio pane tests: a small portfolio ("Tech" with AAA and BBB, "Energy" with
// CCC, daily bars of 1 to 3 March 2025, the root displaying Close and the end date) shown in the
// pane over a recording host.

#include "BuildDir.h"
#include "database/UDBGroupsTestFixture.h"
#include "database/common/CheckTreeNode.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "dialogs/ScriptedDialogs.h"
#include "support/FixedGroupChooser.h"
#include "support/FormattedDateTexts.h"
#include "support/ModelContract.h"
#include "support/PortfolioBuilder.h"
#include "support/RecordingCommands.h"
#include "support/RecordingMessageSink.h"
#include "support/RecordingPortfolioAccess.h"
#include "support/RecordingViews.h"
#include "support/ScriptedDialogAccess.h"
#include "views/panes/portfolio/PortfolioPaneHost.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/panes/portfolio/PortfolioWindow.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

namespace portfoliotest {

using foundation::DateTime;
using foundation::DbValue;
using views::CPortfolioTreeWindow;
// A call that reached the host's field or properties dialogs: (what, field, series, group, kind or page).
using Call = std::tuple<std::string, long, long, long, int>;

class FakeHost : public views::PortfolioPaneHost,
                 public testsupport::RecordingPortfolioAccess,
                 public testsupport::ScriptedDialogAccess,
                 public testsupport::FixedGroupChooser,
                 public testsupport::RecordingCommands,
                 public testsupport::RecordingMessageSink,
                 public testsupport::RecordingViews,
                 public testsupport::FormattedDateTexts {
public:
    // Every style writes the day, the month's short name and the year, without the time.
    explicit FakeHost(CUDBDatabase& db) : RecordingPortfolioAccess(&db), m_db(db)
    {
        formats = {"%d %b %Y"};
        timeFormat.clear();
    }
    void PostLoadingStep() override { ++m_posted; }
    void PostViewToday() override {}
    std::string GetDateTimeFormat(bool, unsigned) override { return "%m/%d/%Y"; }
    bool ChooseDisplayDate(QWidget*, const DateTime&, std::int32_t, DateTime& chosen) override
    {
        chosen = m_date;
        return true;
    }
    bool AskGroupName(QWidget*, const GroupNameRule&, std::string& name) override
    {
        name = m_groupName;
        return true;
    }
    bool ChooseExportSelection(QWidget*, CCheckTreeNode& root, bool fields, const DateTime&, const DateTime&,
                               std::int32_t, DateTime&, DateTime&) override
    {
        m_selections.push_back(fields ? "fields" : "data");
        if (fields && m_noFields)
            root.ClearFieldChecks();
        return true;
    }
    std::string ChooseExportFile(QWidget*, const std::string&, const std::string& name) override
    {
        m_proposed.push_back(name);
        if (m_paths.empty())
            return {};
        const std::string path = m_paths.front();
        m_paths.pop_front();
        return path;
    }
    bool CanEditFields() const override { return m_fieldDialogs; }
    bool CanOpenProperties() const override { return m_fieldDialogs; }
    long AddField(QWidget*, long dataId, long groupId, int kindPreset) override
    {
        m_fieldCalls.push_back({"add", 0, dataId, groupId, kindPreset});
        return 0;
    }
    void ModifyField(QWidget*, long fieldId, long dataId, long groupId, int pageCode) override
    {
        m_fieldCalls.push_back({"modify", fieldId, dataId, groupId, pageCode});
        if (m_onModify)
            m_onModify(fieldId);
    }
    long ChooseField(QWidget*, const std::string& title, const std::string& prompt, long dataId, long groupId,
                     unsigned contentFlags) override
    {
        m_fieldChoosers.push_back({title + " / " + prompt, dataId, groupId, static_cast<int>(contentFlags)});
        return m_chosenField;
    }
    void OpenSeriesProperties(QWidget*, long dataId, long groupId, int startPage) override
    {
        m_fieldCalls.push_back({"series", 0, dataId, groupId, startPage});
    }
    void OpenGroupProperties(QWidget*, long groupId, int startPage) override
    {
        m_fieldCalls.push_back({"group", 0, 0, groupId, startPage});
    }
    bool CanCreateSeries() const override { return m_createSeries != nullptr; }
    long CreateEmptySeries(QWidget*, long groupId) override { return m_createSeries(groupId); }
    int Held() const
    {
        int total = 0;
        for (const auto& [tag, count] : held)
            total += count;
        return total;
    }

    CUDBDatabase& m_db;
    int m_posted = 0;
    DateTime m_date;
    std::string m_groupName;
    std::vector<std::string> m_selections;
    std::vector<std::string> m_proposed;
    std::deque<std::string> m_paths;
    bool m_noFields = false;
    // What reached the field and properties dialogs: (what, field, series, group, kind or page).
    bool m_fieldDialogs = false;
    // ... and the chart and spreadsheet windows: (what, field, series, group, view).
    std::vector<std::tuple<std::string, long, long, long, int>> m_fieldCalls;
    // "Create Empty Data Series": makes a series in the group and gives its id (null: not offered).
    std::function<long(long groupId)> m_createSeries;
    // What ModifyField sees while the sheet would run.
    std::function<void(long fieldId)> m_onModify;
    // The field choosers shown: (title / prompt, series, group, content flags), and the answer.
    std::vector<std::tuple<std::string, long, long, int>> m_fieldChoosers;
    long m_chosenField = 0;
};

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PortfolioTree : public groupstest::PortfolioFixture {
protected:
    void SetUp() override
    {
        groupstest::PortfolioFixture::SetUp();
        testsupport::PortfolioBuilder builder(m_db);
        m_tech = builder.AddGroup("Tech", 1);
        m_energy = builder.AddGroup("Energy", 1);
        m_aaa = AddCloseSeries("AAA");
        m_bbb = AddCloseSeries("BBB");
        m_ccc = AddCloseSeries("CCC");
        builder.AddToGroup(m_aaa, m_tech);
        builder.AddToGroup(m_bbb, m_tech);
        builder.AddToGroup(m_ccc, m_energy);
        m_db.Execute("UPDATE [Groups & Portfolios] SET [Flags] = 1 WHERE [Group ID] IN (?, ?)",
                     {DbValue(m_tech), DbValue(m_energy)});
        // Bars of 1 to 3 March 2025; CCC stops on the 2nd.
        for (int day = 1; day <= 3; ++day) {
            AddBar(m_aaa, day, 10.0 + day);
            AddBar(m_bbb, day, 20.5 + day);
            if (day < 3)
                AddBar(m_ccc, day, 30.25 + day);
        }
        m_db.Execute("UPDATE [Groups & Portfolios] SET [Latest Last Date EOD] = ? WHERE [Group ID] = 1",
                     {DbValue(DateTime(2025, 3, 3).Value())});
        // The root's group field of the series' Close (made when it is not there yet).
        long close = m_db.FindGroupFieldId(1, "Close");
        if (close == 0)
            close = AddField(0, 1, "Close", 0);
        Insert(
            "Field Display",
            {{"Group ID", DbValue(1L)}, {"Order", DbValue(1L)}, {"Field ID", DbValue(close)}, {"Width", DbValue(-1L)}});
        Insert(
            "Field Display",
            {{"Group ID", DbValue(1L)}, {"Order", DbValue(2L)}, {"Field ID", DbValue(-3L)}, {"Width", DbValue(-1L)}});
        m_host = std::make_unique<FakeHost>(m_db);
        m_pane = std::make_unique<views::CPortfolioWindow>(*m_host);
        testsupport::HoldToModelContract(Tree().Model());
        m_pane->resize(600, 400);
        m_pane->HandleDataUpdate();
        Tree().SetDisplayDate(DateTime(2025, 3, 3), true);
        Load();
    }
    void TearDown() override
    {
        m_pane.reset();
        EXPECT_EQ(m_host->Held(), 0) << "every database acquisition is given back";
        m_host.reset();
        groupstest::PortfolioFixture::TearDown();
    }
    // A daily series with a raw Close field and its column.
    long AddCloseSeries(const std::string& ticker)
    {
        testsupport::PortfolioBuilder builder(m_db);
        const long id = builder.AddSeries(ticker);
        builder.AddRawColumns(id, {"Close"});
        return id;
    }
    void AddBar(long series, int day, double close)
    {
        testsupport::PortfolioBuilder(m_db).AddBars(series, {{.date = DateTime(2025, 3, day), .close = close}});
    }
    CPortfolioTreeWindow& Tree() { return m_pane->Tree(); }
    // Runs loading steps until the pass is complete.
    void Load()
    {
        for (int steps = 0; Tree().IsLoading() && steps < 100; ++steps)
            Tree().LoadNextRows();
        ASSERT_FALSE(Tree().IsLoading());
    }
    int RowOf(long series, long group)
    {
        for (int r = 3; r < Tree().Model().RowCount(); ++r)
            if (Tree().GetRowSeriesId(r) == series && Tree().GetRowGroupId(r) == group)
                return r;
        return -1;
    }
    std::string Shown(int row, int column) { return Tree().Model().ShownText(row, column).toStdString(); }
    std::string Outline()
    {
        std::string text;
        for (int r = 3; r < Tree().Model().RowCount(); ++r) {
            text += std::string(static_cast<std::size_t>(Tree().LevelOf(r)) * 2, ' ') + Shown(r, 3);
            for (int c = 4; c < Tree().Model().ColumnCount(); ++c)
                text += " | " + Shown(r, c);
            text += "\n";
        }
        return text;
    }
    void Reload()
    {
        Tree().ApplyPendingUpdates();
        Load();
    }

    long m_tech = 0, m_energy = 0, m_aaa = 0, m_bbb = 0, m_ccc = 0;
    std::unique_ptr<FakeHost> m_host;
    std::unique_ptr<views::CPortfolioWindow> m_pane;
};

} // namespace portfoliotest
