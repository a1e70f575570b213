#pragma once

// Fixture of the field dialog tests: a complete portfolio (the field model's fixture) with the
// daily series "ACME" of 60 bars, its "Date" marker and price fields; scripted boxes, a recording
// frame host, and a field context over them that runs nested dialogs through a test hook.

#include "BuildDir.h"
#include "ScriptedDialogs.h"
#include "database/common/FieldTypes.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "dialogs/fields/FieldContext.h"
#include "dialogs/fields/FieldHost.h"
#include "dialogs/fields/FieldPage.h"
#include "dialogs/fields/FieldSheet.h"
#include "engine/functions/CalculationFunction.h"
#include "fieldmodel/FieldModelFixture.h"
#include "foundation/dao/DaoTableDef.h"
#include "foundation/dao/KDBDatabase.h"
#include "support/PortfolioBuilder.h"
#include "support/RecordingChangeNotices.h"
#include "support/RecordingCommands.h"
#include "support/RecordingHelp.h"
#include "support/RecordingProgress.h"
#include "support/RecordingSettings.h"

#include <QDialog>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fieldstest {

// The frame's services as the field dialogs use them, recorded.
class RecordingHost : public dialogs::FieldHost,
                      public testsupport::RecordingProgress,
                      public testsupport::RecordingSettings,
                      public testsupport::RecordingHelp,
                      public testsupport::RecordingCommands,
                      public testsupport::RecordingChangeNotices {};

// The model's recording services, granting the series locks a calculation takes (a read lock
// answers 0 when granted, a write lock 1).
class LockingServices : public fieldmodeltest::RecordingServices {
public:
    int LockSeriesForRead(long long) override { return 0; }
    void UnlockSeriesForRead(long long) override {}
    int LockSeriesForWrite(long long) override { return 1; }
    // Every write of a field edit holds the data manager: one suspension per save.
    void SuspendDataManager() override { ++saves; }

    int saves = 0;
};

// A plain field sheet in tab mode for the page tests.
class TestFieldSheet : public dialogs::CFieldSheet {
public:
    using CFieldSheet::CFieldSheet;
    bool IsWizard() const override { return false; }
    using CFieldSheet::AddFieldPage;
};

class FieldDialogTest : public fieldmodeltest::FieldModelTest {
protected:
    static constexpr int kBars = 60;

    void SetUp() override
    {
        FieldModelTest::SetUp();
        m_series = AddSeries("ACME");
        CUDBSeriesTable table(&m_db, m_series, 0);
        ASSERT_TRUE(table.OpenOrCreate(true, 0));
        for (const char* column : {"Open", "High", "Low", "Close"})
            ASSERT_TRUE(table.AddFieldColumn(column, kFieldTypeValue));
        table.Close();
        AddRawField("Date", m_series, kFieldTypeMarker);
        for (const char* name : {"Open", "High", "Low"})
            AddRawField(name, m_series);
        m_close = AddRawField("Close", m_series);
        // Raw fields only, so the bars mark nothing; the read lock their writes take is granted
        // meanwhile (the fixture's services refuse it).
        std::vector<testsupport::PortfolioBuilder::Bar> bars;
        for (int i = 0; i < kBars; ++i)
            bars.push_back({.date = foundation::DateTime(2020, 1, 6) + static_cast<double>(i),
                            .close = Close(i),
                            .open = Close(i) - 0.5,
                            .high = Close(i) + 1.0,
                            .low = Close(i) - 1.0});
        m_services.refuseRead = 0;
        testsupport::PortfolioBuilder(m_db).AddBars(m_series, bars);
        m_services.refuseRead = 1;
    }

    // A raw field of the series as the facade makes it (its column is the caller's); its id.
    long AddRawField(const std::string& name, long dataId, short type = kFieldTypeValue)
    {
        return testsupport::PortfolioBuilder(m_db).AddField(
            {.name = name, .dataId = dataId, .origin = kOriginRawData | kOriginPrimaryOutput, .type = type});
    }

    void TearDown() override
    {
        engine::SetFunctionDatabaseAccess({});
        m_locks.reset();
        if (m_poolFunctions)
            m_pool->ReleaseDatabase("TEST", m_poolFunctions);
        m_access.m_functions = nullptr;
        m_db.m_functions = nullptr;
        m_pool.reset();
        FieldModelTest::TearDown();
    }

    // The function database of a new work directory (the seed) with the user definition "Moving
    // Average" (the sum of a series over a number of bars divided by that number), a pool for the
    // definition chooser, and the engine's access to the definitions. Returns the definition's id.
    long UseSeedFunctions()
    {
        m_functions.Close();
        std::filesystem::copy_file(testsupport::BuildDataDir() / "Seed/BWVQSeed.mdb", m_dir / "BWVQMain.mdb",
                                   std::filesystem::copy_options::overwrite_existing);
        m_functions.OpenExisting();
        EXPECT_EQ(m_functions.GetStatus(), kKDBOpen) << m_functions.GetFailureReason();
        constexpr int kAverage = 10000; // the first user definition of a new work directory
        constexpr int kSum = 62;
        constexpr int kDivide = 16;
        m_functions.Execute("INSERT INTO [Function Groups] ([Name], [Order], [Description], [Lock], [Type]) "
                            "VALUES ('Averages', 50, 'Means of a series.', 0, 0)");
        const int group = std::stoi(FunctionValue("SELECT MAX([Function Group ID]) FROM [Function Groups]"));
        m_functions.Execute(
            "INSERT INTO [Function Defs] ([Function Def ID], [Function Group ID], [Type], [Primary Function Def ID], "
            "[Order], "
            "[Name In Selection], [Name In Formula], [Description], [Number Of Inputs], [Flags]) "
            "VALUES (?, ?, 0, 0, 1, 'Moving Average', 'MovAvg', 'The mean over a number of bars.', 2, 0)",
            {kAverage, group});
        m_functions.Execute("INSERT INTO [Function Def Inputs] ([Function Def ID], [Order], [Default Name], "
                            "[Default Value], [Type], [Flags], [Default OptMin], [Default OptMax]) VALUES "
                            "(?, 1, 'Data', 0, 1, 0, 0, 0), (?, 2, 'Periods', 14, 2, 0, 2, 50)",
                            {kAverage, kAverage});
        constexpr int first = 5001;
        m_functions.Execute("INSERT INTO [Function Steps] ([Function Step ID], [Function Def ID], [Order], "
                            "[Perform Function Def ID], [Flags]) VALUES (?, ?, 1, ?, 0), (?, ?, 2, ?, 0)",
                            {first, kAverage, kSum, first + 1, kAverage, kDivide});
        m_functions.Execute("INSERT INTO [Function Step Inputs] ([Function Step ID], [Order], [Input Column], "
                            "[Numeric Value]) VALUES (?, 1, 1, 0), (?, 2, 2, 0), (?, 1, -1, 0), (?, 2, 2, 0)",
                            {first, first, first + 1, first + 1});
        // From here on the pool's function database serves everyone (the file admits one opener).
        m_functions.Close();
        foundation::App().SetInstallDirectory(testsupport::BuildDataDir().string());
        m_pool = std::make_unique<CDatabaseManager>();
        m_poolFunctions = m_pool->AcquireFunctionDatabase("TEST");
        EXPECT_NE(m_poolFunctions, nullptr);
        m_access.m_functions = m_poolFunctions;
        m_db.m_functions = m_poolFunctions;
        engine::SetFunctionDatabaseAccess({[this](const std::string&) -> CKDBDatabase* { return m_poolFunctions; },
                                           [](const std::string&, CKDBDatabase*) {}});
        engine::RegisterCalculationFunction();
        m_locks = std::make_unique<LockingServices>();
        return kAverage;
    }

    // A stored "Moving Average" of the close over the given bars, as the wizard makes it.
    long AddMovingAverage(long definitionId, double bars, const std::string& name)
    {
        CFieldEdit edit;
        EXPECT_TRUE(edit.Load(&m_db, 0, m_series, 0, 0)) << edit.m_errorText;
        edit.ConvertToCalculation();
        edit.SetFunctionDefID(definitionId, false);
        edit.SetCurrentInput(0);
        edit.SetCurrentInputField(m_close);
        edit.SetCurrentInput(1);
        edit.GetCurrentInput()->SetConstantValue(bars);
        edit.GetCurrentOutput()->m_name = name;
        edit.SetChangeLevel(kChangeReprocess);
        edit.m_saveRequested = true;
        EXPECT_TRUE(edit.Save(0, kSaveNoOwnTask, &m_db));
        return edit.GetCurrentOutput()->m_fieldId;
    }

    std::string FunctionValue(const std::string& sql)
    {
        CDaoRecordset set(&m_functions);
        set.Open(kDaoReadOnly, sql);
        if (set.IsEOF())
            return {};
        foundation::DbValue value;
        set.GetFieldValueByIndex(0, value);
        return value.HasValue() ? value.AsText() : std::string();
    }

    // The closing prices: a wave with a drift, so that no two windows share a mean.
    static double Close(int bar) { return 50.0 + 0.3 * bar + 4.0 * ((bar * 7) % 11) / 11.0; }

    dialogs::FieldContext Context()
    {
        dialogs::FieldContext context;
        context.pool = m_pool.get();
        context.given = &m_db;
        context.functions = m_poolFunctions ? m_poolFunctions : &m_functions;
        context.dialogs = &m_boxes;
        context.host = &m_host;
        context.pages = &m_pages;
        context.runModal = [this](QDialog& dialog) { return m_runModal ? m_runModal(dialog) : int(QDialog::Rejected); };
        return context;
    }

    std::unique_ptr<CDatabaseManager> m_pool;
    std::unique_ptr<LockingServices> m_locks;
    CMDBDatabase* m_poolFunctions = nullptr; // the pool's, once UseSeedFunctions ran
    long m_series = 0;
    long m_close = 0;
    dialogs::test::ScriptedDialogs m_boxes;
    RecordingHost m_host;
    dialogs::FieldPageRegistry m_pages;
    // What a nested modal dialog does in the test (none: it is cancelled).
    std::function<int(QDialog&)> m_runModal;
};

} // namespace fieldstest
