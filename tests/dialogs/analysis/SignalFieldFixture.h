#pragma once

// Fixture of the signal-analysis window tests: a complete portfolio (the field model's fixture)
// with a daily series of bars, its "Date" marker and price fields, and a stored trading signal
// field "Sig" that alternates long and short stretches; the signal's field edit loaded as the
// field dialogs load it; recording settings and scripted boxes for the windows.

#include "BuildDir.h"
#include "ScriptedDialogs.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "dialogs/analysis/AnalysisContext.h"
#include "dialogs/common/options/OptionsServices.h"
#include "fieldmodel/FieldModelFixture.h"
#include "foundation/dao/KDBDatabase.h"
#include "support/PortfolioBuilder.h"
#include "support/RecordingSettings.h"

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace analysistest {

class RecordingSettings : public dialogs::OptionsServices, public testsupport::RecordingSettings {
public:
    void AnnounceDisplayChange() override {}
    void GetViewSize(foundation::PeriodicityCode, int, long& length, int& unit) override
    {
        length = 100;
        unit = 0;
    }
    void SetViewSize(foundation::PeriodicityCode, int, long, int) override {}
    std::string GetEventSoundFile(int, bool) override { return {}; }
    void SetEventSoundFile(int, const std::string&) override {}
    std::string SoundFolder() override { return "/"; }
    void PlaySoundFile(const std::string&) override {}
    void OpenDefaultsDialog(dialogs::DefaultsDialog, QWidget*) override {}
    long ChooseTradingStyle(short, long, QWidget*) override { return 0; }
    bool EditTradingStyle(CUDBTradingStyleData&, int, QWidget*) override { return false; }
    // The range dialogs answer what the test scripted (OK), or Cancel when nothing is scripted.
    bool SelectChartDateRange(QWidget*, long seriesId, long, foundation::DateTime& start,
                              foundation::DateTime& end) override
    {
        askedDatesOf = seriesId;
        shownDates = {start, end};
        if (!chosenDates)
            return false;
        std::tie(start, end) = *chosenDates;
        return true;
    }
    bool SelectChartValueRange(QWidget*, double& from, double& to, bool& constant, bool& includeZero) override
    {
        if (!chosenValues)
            return false;
        std::tie(from, to) = *chosenValues;
        constant = true;
        includeZero = false;
        return true;
    }

    std::map<std::string, std::string> settings;
    std::optional<std::pair<foundation::DateTime, foundation::DateTime>> chosenDates;
    std::optional<std::pair<double, double>> chosenValues;
    long askedDatesOf = 0;                                            // the series the dates were asked of
    std::pair<foundation::DateTime, foundation::DateTime> shownDates; // the preset of the last ask
};

// The model's recording services, granting the series read locks that simulation runs take.
class LockingServices : public fieldmodeltest::RecordingServices {
public:
    int LockSeriesForRead(long long dataId) override { return dataId == 0 ? 1 : 0; }
    void UnlockSeriesForRead(long long) override {}
};

class SignalFieldTest : public fieldmodeltest::FieldModelTest {
protected:
    static constexpr int kBars = 300;

    void SetUp() override
    {
        FieldModelTest::SetUp();
        m_locks = std::make_unique<LockingServices>();
        m_series = AddSeries("AAA");
        CUDBSeriesTable table(&m_db, m_series, 0);
        ASSERT_TRUE(table.OpenOrCreate(true, 0));
        for (const char* column : {"Open", "High", "Low", "Close", "Sig"})
            ASSERT_TRUE(table.AddFieldColumn(column, kFieldTypeValue));
        table.Close();
        // The bars by hand: through the facade's one-bar write each of them marks and announces,
        // which would add about a second to every test of this fixture.
        for (int i = 0; i < kBars; ++i) {
            const double close = 100.0 + 10.0 * std::sin(i / 9.0) + 0.04 * i;
            const double signal = std::sin(i / 9.0 + 0.7) > 0 ? 1.0 : -1.0;
            m_db.Execute("INSERT INTO " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(m_series, 0)) +
                             " ([Date], [Open], [High], [Low], [Close], [Sig]) VALUES (?, ?, ?, ?, ?, ?)",
                         {foundation::DbValue(foundation::DateTime(2010, 1, 4) + static_cast<double>(i)),
                          foundation::DbValue(close - 0.4), foundation::DbValue(close + 1.2),
                          foundation::DbValue(close - 1.3), foundation::DbValue(close), foundation::DbValue(signal)});
        }
        // The series row keeps its first and last dates, as an import leaves them.
        m_db.UpdateSeriesDateRange(m_series, 0);
        testsupport::PortfolioBuilder build(m_db);
        constexpr std::uint32_t kRaw = kOriginRawData | kOriginPrimaryOutput;
        build.AddField({.name = "Date", .dataId = m_series, .origin = kRaw, .type = kFieldTypeMarker});
        for (const char* name : {"Open", "High", "Low", "Close"})
            build.AddField({.name = name, .dataId = m_series, .origin = kRaw});
        m_signal = build.AddField({.name = "Sig", .dataId = m_series, .origin = kRaw, .type = kFieldTypeSignal});
        ASSERT_TRUE(m_edit.Load(nullptr, m_signal, 0, 0, 0)) << m_edit.m_errorText;
    }

    dialogs::AnalysisContext Context() { return {nullptr, &m_db, &m_boxes, &m_settings, nullptr, false}; }

    void TearDown() override
    {
        m_locks.reset();
        FieldModelTest::TearDown();
    }

    std::unique_ptr<LockingServices> m_locks;
    long m_series = 0;
    long m_signal = 0;
    CFieldEdit m_edit;
    dialogs::test::ScriptedDialogs m_boxes;
    RecordingSettings m_settings;
};

} // namespace analysistest
