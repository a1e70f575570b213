#pragma once

// Fixture of the function object tests: a portfolio file of the test's own with "Data", "Fields",
// "Field Inputs" and "Field Function State", daily series of a few bars, and application
// services whose data manager grants series read locks (or refuses them on request).

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldFunctionStateTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "foundation/AppServices.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"
#include "support/FakeServices.h"
#include "support/PortfolioBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace functest {

using foundation::DateTime;
using foundation::DbValue;
constexpr double M = foundation::kMissingValue;
using foundation::kPeriodDaily;

class PortfolioFile : public CUDBDatabase {
public:
    void CreateFile(const std::string& path)
    {
        Create(path);
        m_status = kKDBOpen;
    }
};

// The fake with series write locks refused, as the headless services refuse them.
class LockServices : public testsupport::FakeServices {
public:
    LockServices() { refuseWrite = true; }
};

// What a "Fields" row gets besides its series and name.
struct FieldOptions {
    std::uint32_t origin = 0x1;
    short type = 30;
    std::int32_t groupId = 0;
    std::int32_t definitionFieldId = 0;
    std::int32_t primaryOutputFieldId = 0;
    short outputOrder = 1;
    short processingType = 0;
    short pendingUpdate = 0;
};

// What a "Field Inputs" row gets besides its owner, order and source.
struct InputOptions {
    double value = M;
    short lead = 0;
    std::int32_t processing = 0;
    short processingSize = 0;
    short samples = 1;
};

class FunctionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_dir = std::filesystem::temp_directory_path() /
                ("orvanta-func-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(m_dir);
        m_db.CreateFile((m_dir / "BWVQPort.mdb").string());
        m_previous = foundation::InstallAppServices(&m_services);
        CUDBDataTable data(&m_db);
        CUDBFieldsTable fields(&m_db);
        CUDBFieldInputsTable inputs(&m_db);
        CUDBFieldFunctionStateTable state(&m_db);
        CreateTables({&data, &fields, &inputs, &state});
    }
    // Creates the tables a fixture needs in their current layout, each closed again.
    static void CreateTables(std::initializer_list<CKDBTable*> tables)
    {
        for (CKDBTable* table : tables) {
            ASSERT_TRUE(table->OpenOrCreate(true, 0));
            table->Close();
        }
    }
    void TearDown() override
    {
        EXPECT_EQ(m_services.HeldReadLocks(), 0) << "every read lock is given back";
        foundation::InstallAppServices(m_previous);
        m_db.Close();
        std::filesystem::remove_all(m_dir);
    }

    // A daily series with value columns; returns its id.
    long AddSeries(const std::vector<std::string>& columns = {"Close"}, std::int32_t periodFlags = kPeriodDaily)
    {
        const long id = Builder().AddSeries("S" + std::to_string(++m_seriesCount), periodFlags);
        CUDBSeriesTable table(&m_db, id, 0);
        EXPECT_TRUE(table.OpenOrCreate(true, 0));
        for (const auto& c : columns)
            EXPECT_TRUE(table.AddFieldColumn(c, kFieldTypeValue));
        return id;
    }

    // Bars with these closes on consecutive days from 1 Jan 2004, added as the program adds a bar:
    // the series' raw "Close" field must exist.
    void AddCloses(long id, const std::vector<double>& closes)
    {
        std::vector<testsupport::PortfolioBuilder::Bar> bars;
        for (std::size_t i = 0; i < closes.size(); ++i)
            bars.push_back({.date = Day(static_cast<int>(i)), .close = closes[i]});
        Builder().AddBars(id, bars);
    }

    // Rows on consecutive days from 1 Jan 2004; column c of row i holds values[i] * (c + 1). Written
    // straight into the value table, for series whose fields come after their rows.
    void AddRows(long id, const std::vector<double>& values, const std::vector<std::string>& columns = {"Close"})
    {
        std::string names = "[Date]", marks = "?";
        for (const auto& c : columns) {
            names += ", [" + c + "]";
            marks += ", ?";
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::vector<DbValue> params{DbValue(Day(static_cast<int>(i)))};
            for (std::size_t c = 0; c < columns.size(); ++c)
                params.push_back(DbValue(values[i] * static_cast<double>(c + 1)));
            m_db.Execute("INSERT INTO " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(id, 0)) + " (" + names +
                             ") VALUES (" + marks + ")",
                         params);
        }
    }

    static DateTime Day(int i) { return DateTime(2004, 1, 1) + static_cast<double>(i); }

    // A "Fields" row of the series. A plain raw field is the facade's own; any other keeps the
    // options given (group, wiring, pending state), which no single write produces.
    long AddField(long dataId, const std::string& name, const FieldOptions& options = {})
    {
        if (options.origin == kOriginRawData && options.groupId == 0 && options.definitionFieldId == 0 &&
            options.primaryOutputFieldId == 0 && options.outputOrder == 1 && options.processingType == 0 &&
            options.pendingUpdate == 0)
            return Builder().AddField({.name = name, .dataId = dataId, .type = options.type});
        CUDBFieldsSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_dataID = static_cast<std::int32_t>(dataId);
        set.m_groupID = options.groupId;
        set.m_name = name;
        set.m_originFlags = options.origin;
        set.m_type = options.type;
        set.m_definitionFieldID = options.definitionFieldId;
        set.m_primaryOutputFieldID = options.primaryOutputFieldId;
        set.m_outputFieldOrder = options.outputOrder;
        set.m_processingType = options.processingType;
        set.m_pendingUpdateType = options.pendingUpdate;
        set.Update();
        set.Close();
        CUDBFieldsSet last(&m_db);
        last.SetSortOrder(CUDBFieldsTable::kFieldID, true);
        last.Open();
        return last.m_fieldID;
    }

    // The row as a portfolio holds it, also one naming a field that is gone (stored before it went):
    // written past the record set, which refuses new references to missing fields.
    void AddInput(long ownerId, short order, long sourceId, const InputOptions& options = {})
    {
        m_db.Execute("INSERT INTO [Field Inputs] ([Primary Output Field ID], [Order], [Input Field ID], "
                     "[Numeric Value], [Lead Size], [Processing], [Processing Size], [Samples]) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                     {DbValue(static_cast<std::int32_t>(ownerId)), DbValue(static_cast<long>(order)),
                      DbValue(static_cast<std::int32_t>(sourceId)), DbValue(options.value),
                      DbValue(static_cast<long>(options.lead)), DbValue(static_cast<std::int32_t>(options.processing)),
                      DbValue(static_cast<long>(options.processingSize)), DbValue(static_cast<long>(options.samples))});
    }

    void SetSignalPrimary(long dataId, long fieldId)
    {
        m_db.Execute("UPDATE [Data] SET [Signal Primary] = ? WHERE [Data ID] = ?",
                     {DbValue(static_cast<std::int32_t>(fieldId)), DbValue(static_cast<std::int32_t>(dataId))});
    }

    testsupport::PortfolioBuilder Builder() { return testsupport::PortfolioBuilder(m_db); }

    static std::string MessageTexts()
    {
        std::string texts;
        for (const auto& m : foundation::App().Messages())
            texts += m.text + "\n";
        return texts;
    }

    std::filesystem::path m_dir;
    PortfolioFile m_db;
    LockServices m_services;
    foundation::AppServices* m_previous = nullptr;
    int m_seriesCount = 0;
};

} // namespace functest
