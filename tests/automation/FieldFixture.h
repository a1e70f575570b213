#pragma once

// Fixture of the field object tests: the automation fixture with one daily series "ACME" that
// holds a few bars and its raw fields, and a data manager that grants every read lock.

#include "AutomationFixture.h"
#include "automation/objects/fields/AutoVQField.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/dao/KDBDatabase.h"

#include <memory>

namespace automationtest {

class ReadLockServices : public fieldmodeltest::RecordingServices {
public:
    int LockSeriesForRead(long long) override { return 0; }
    void UnlockSeriesForRead(long long) override {}
    int LockSeriesForWrite(long long) override { return 1; }
};

class FieldTest : public AutomationTest {
protected:
    static constexpr int kBars = 30;
    // The seed's "Add" function: the sum of its two inputs.
    static constexpr long kAdd = 2;

    void SetUp() override
    {
        AutomationTest::SetUp();
        m_locks = std::make_unique<ReadLockServices>();
        // What the fields write beside the portfolio stays in the test's folder.
        m_locks->SetWorkDirectory(m_dir.string() + "/");
        m_series = AddSeries("ACME");
        CUDBSeriesTable table(&m_db, m_series, 0);
        ASSERT_TRUE(table.OpenOrCreate(true, 0));
        for (const char* column : {"Open", "High", "Low", "Close"})
            ASSERT_TRUE(table.AddFieldColumn(column, kFieldTypeValue));
        table.Close();
        // Written by hand: these services refuse the series write lock a new bar takes.
        for (int i = 0; i < kBars; ++i)
            m_db.Execute("INSERT INTO " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(m_series, 0)) +
                             " ([Date], [Open], [High], [Low], [Close]) VALUES (?, ?, ?, ?, ?)",
                         {foundation::DbValue(Day(i)), foundation::DbValue(Close(i) - 0.5),
                          foundation::DbValue(Close(i) + 1.0), foundation::DbValue(Close(i) - 1.0),
                          foundation::DbValue(Close(i))});
        m_db.Execute("UPDATE [Data] SET [Start Date] = ?, [End Date] = ? WHERE [Data ID] = ?",
                     {foundation::DbValue(Day(0)), foundation::DbValue(Day(kBars - 1)),
                      foundation::DbValue(static_cast<std::int32_t>(m_series))});
        AddField("Date", kOriginRawData | kOriginPrimaryOutput, m_series, 0, kFieldTypeMarker);
        for (const char* name : {"Open", "High", "Low"})
            AddField(name, kOriginRawData | kOriginPrimaryOutput, m_series);
        m_close = AddField("Close", kOriginRawData | kOriginPrimaryOutput, m_series);
    }
    void TearDown() override
    {
        m_locks.reset();
        AutomationTest::TearDown();
    }

    static foundation::DateTime Day(int bar) { return foundation::DateTime(2020, 1, 6) + static_cast<double>(bar); }
    static double Close(int bar) { return 50.0 + 0.25 * bar + ((bar * 7) % 11) / 4.0; }

    // A new calculation field object on the series: Add(Close, constant), named.
    std::shared_ptr<automation::CAutoVQField> NewAddField(double constant, const std::string& name)
    {
        auto field = std::make_shared<automation::CAutoVQField>(m_host, automation::AutoClassId::kCalculationField);
        EXPECT_EQ(field->Initialize(0, m_series, 0, automation::CAutoVQField::kKindCalculation), automation::S_OK);
        CFieldEdit& edit = *field->Edit();
        edit.SetFunctionDefID(kAdd, true);
        edit.SetCurrentInput(0);
        edit.SetCurrentInputField(m_close);
        edit.SetCurrentInput(1);
        edit.GetCurrentInput()->SetConstantValue(constant);
        EXPECT_EQ(field->put_Name(name), automation::S_OK);
        return field;
    }

    std::unique_ptr<ReadLockServices> m_locks;
    long m_series = 0;
    long m_close = 0;
};

} // namespace automationtest
