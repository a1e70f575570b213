#pragma once

// Fixture of the signal-field page tests: the signal-analysis window fixture's portfolio (a daily
// series "AAA" of 300 bars with price fields and a stored signal "Sig"), a field context whose
// registry holds the signal pages, and field sheets in wizard or tab mode that host them.

#include "analysis/SignalFieldFixture.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "dialogs/fields/FieldContext.h"
#include "dialogs/fields/FieldHost.h"
#include "dialogs/fields/FieldPage.h"
#include "dialogs/fields/FieldPageRegistry.h"
#include "dialogs/fields/FieldSheet.h"
#include "dialogs/fields/signal/SignalContexts.h"
#include "foundation/dao/DaoRecordset.h"
#include "support/PortfolioBuilder.h"

#include <QDialog>

#include <deque>
#include <functional>

namespace signaltest {

using Answer = dialogs::DialogServices::Answer;
using dialogs::FieldPageId;

// A field sheet that shows the pages it is given, as the wizard (wizard mode) or the modify sheet.
class HostSheet : public dialogs::CFieldSheet {
public:
    HostSheet(bool wizard, const dialogs::FieldContext& context, long fieldId, long dataId, long groupId)
        : CFieldSheet(wizard ? Mode::Wizard : Mode::Tabbed, context, nullptr, fieldId, dataId, groupId, 0),
          m_wizard(wizard)
    {
        SetAttachInWizardMode(wizard);
    }
    bool IsWizard() const override { return m_wizard; }
    void RebuildPagesAfterCurrent() override { ++m_rebuilds; }
    using CFieldSheet::AddFieldPage;
    template <typename T> T& Add(FieldPageId id)
    {
        EXPECT_TRUE(AddFieldPage(id));
        return dynamic_cast<T&>(*ExistingPage(id));
    }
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
        dialogs::RegisterSignalFieldPages(m_pages);
    }

    dialogs::FieldContext Fields()
    {
        dialogs::FieldContext context;
        context.given = &m_db;
        context.functions = &m_functions;
        context.dialogs = &m_boxes;
        context.host = &m_host;
        context.pages = &m_pages;
        context.runModal = [this](QDialog& dialog) {
            if (m_runs.empty())
                return static_cast<int>(QDialog::Rejected);
            auto run = m_runs.front();
            m_runs.pop_front();
            return run(dialog);
        };
        return context;
    }

    // Adds a stored field of the series (a raw signal by default) with its column; its id.
    long AddSignal(const std::string& name, short type = kFieldTypeSignal)
    {
        CUDBSeriesTable table(&m_db, m_series, 0);
        EXPECT_TRUE(table.OpenOrCreate(false, 0));
        EXPECT_TRUE(table.AddFieldColumn(name, kFieldTypeValue));
        table.Close();
        return testsupport::PortfolioBuilder(m_db).AddField(
            {.name = name, .dataId = m_series, .origin = kOriginRawData | kOriginPrimaryOutput, .type = type});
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
            if (!table.HasField(name)) {
                ASSERT_TRUE(table.AddFieldColumn(name, kFieldTypeValue));
            }
        table.Close();
        m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 0 WHERE [Data ID] = ? AND [Pending Update Type] = 1",
                     {foundation::DbValue(static_cast<std::int32_t>(m_series))});
    }

    dialogs::FieldHost m_host;
    dialogs::FieldPageRegistry m_pages;
    std::deque<std::function<int(QDialog&)>> m_runs;
};

} // namespace signaltest
