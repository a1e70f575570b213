#pragma once

// Fixture of the signal-field page tests: the signal-analysis window fixture's portfolio (a daily
// series "AAA" of 300 bars with price fields and a stored signal "Sig"), a new field edit on the
// series, and a small sheet that hosts a page as the wizard or the modify sheet would.

#include "analysis/SignalFieldFixture.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "dialogs/fields/signal/SignalFieldPage.h"
#include "dialogs/sheet/PropertySheet.h"
#include "dialogs/trading/TradingContext.h"
#include "foundation/dao/DaoRecordset.h"

#include <QDialog>

#include <deque>
#include <functional>

namespace signaltest {

using Answer = dialogs::DialogServices::Answer;

// A sheet in wizard or tab mode that answers the pages' questions about itself.
class HostSheet : public dialogs::PropertySheet, public dialogs::SignalSheetLink {
public:
    explicit HostSheet(bool wizard) : PropertySheet(wizard ? Mode::Wizard : Mode::Tabbed, "Field"), m_wizard(wizard) {}
    bool IsWizard() const override { return m_wizard; }
    void RebuildPagesAfterCurrent() override { ++m_rebuilds; }
    int m_rebuilds = 0;

private:
    bool m_wizard;
};

class SignalPageTest : public analysistest::SignalFieldTest {
protected:
    void SetUp() override
    {
        SignalFieldTest::SetUp();
        m_db.CreateDefaultSignalAnalysisSettings();
    }

    dialogs::TradingContext Trading()
    {
        dialogs::TradingContext context;
        context.given = &m_db;
        context.dialogs = &m_boxes;
        context.runModal = [this](QDialog& dialog) {
            if (m_runs.empty())
                return static_cast<int>(QDialog::Rejected);
            auto run = m_runs.front();
            m_runs.pop_front();
            return run(dialog);
        };
        return context;
    }

    // Adds a stored field of the series (a raw signal by default); its id.
    long AddSignal(const std::string& name, short type = kFieldTypeSignal)
    {
        return AddField(name, kOriginRawData | kOriginPrimaryOutput, m_series, 0, type);
    }

    // What the data manager does for new fields of the series: their columns are added and their
    // pending updates cleared.
    void ApplyNewColumns()
    {
        CUDBSeriesTable table(&m_db, m_series, 0);
        ASSERT_TRUE(table.OpenOrCreate(false, 0));
        CDaoRecordset set(&m_db);
        set.m_filter = "[Data ID] = ? AND [Pending Update Type] = 1";
        set.m_filterParams = {foundation::DbValue(static_cast<std::int32_t>(m_series))};
        set.Open(kScan, "SELECT [Name] FROM [Fields]");
        std::vector<std::string> names;
        for (; !set.IsEOF(); set.MoveNext())
            names.push_back(set.GetFieldVariantByIndex(0).AsText());
        set.Close();
        for (const std::string& name : names)
            if (!table.HasField(name))
                ASSERT_TRUE(table.AddFieldColumn(name, kFieldTypeValue));
        table.Close();
        m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 0 WHERE [Data ID] = ? AND [Pending Update Type] = 1",
                     {foundation::DbValue(static_cast<std::int32_t>(m_series))});
    }

    std::deque<std::function<int(QDialog&)>> m_runs;
};

} // namespace signaltest
