#pragma once

// Fixture of the function object tests: a portfolio file of the test's own with "Data", "Fields",
// "Field Inputs" and "Field Function State", daily series of a few bars, and application
// services whose data manager grants series read locks (or refuses them on request).

#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldFunctionStateTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/Period.h"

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
        m_nStatus = kKDBOpen;
    }
};

class LockServices : public foundation::AppServices {
public:
    int LockSeriesForRead(long long dataId) override
    {
        if (refuseRead != 0)
            return refuseRead;
        ++readers[dataId];
        return 0;
    }
    void UnlockSeriesForRead(long long dataId) override { --readers[dataId]; }
    int LockSeriesForWrite(long long) override { return 1; }
    bool IsSeriesStreaming(long long dataId) const override { return streaming.count(dataId) != 0; }
    int HeldReadLocks() const
    {
        int n = 0;
        for (const auto& [id, count] : readers)
            n += count;
        return n;
    }

    int refuseRead = 0;
    std::map<long long, int> readers;
    std::set<long long> streaming;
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
        dir = std::filesystem::temp_directory_path() /
              ("orvanta-func-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        db.CreateFile((dir / "BWVQPort.mdb").string());
        previous = foundation::InstallAppServices(&services);
        CUDBDataTable data(&db);
        CUDBFieldsTable fields(&db);
        CUDBFieldInputsTable inputs(&db);
        CUDBFieldFunctionStateTable state(&db);
        for (CKDBTable* table : std::initializer_list<CKDBTable*>{&data, &fields, &inputs, &state}) {
            ASSERT_TRUE(table->OpenOrCreate(true, 0));
            table->Close();
        }
    }
    void TearDown() override
    {
        EXPECT_EQ(services.HeldReadLocks(), 0) << "every read lock is given back";
        foundation::InstallAppServices(previous);
        db.Close();
        std::filesystem::remove_all(dir);
    }

    // A daily series with value columns; returns its id.
    long AddSeries(const std::vector<std::string>& columns = {"Close"}, std::int32_t periodFlags = kPeriodDaily)
    {
        CUDBDataSet data(&db);
        data.Open();
        data.AddNew();
        data.m_strName = "S" + std::to_string(++seriesCount);
        data.m_strTicker = data.m_strName;
        data.m_lPeriodFlags = periodFlags;
        data.Update();
        data.Close();
        CUDBDataSet last(&db);
        last.SetSortOrder(CUDBDataSet::kDataId, true);
        last.Open();
        const long id = last.m_lDataId;
        CUDBSeriesTable table(&db, id, 0);
        EXPECT_TRUE(table.OpenOrCreate(true, 0));
        for (const auto& c : columns)
            EXPECT_TRUE(table.AddFieldColumn(c, kFieldTypeValue));
        return id;
    }

    // Rows on consecutive days from 1 Jan 2004; column c of row i holds values[i] * (c + 1).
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
            db.Execute("INSERT INTO " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(id, 0)) + " (" + names +
                           ") VALUES (" + marks + ")",
                       params);
        }
    }

    static DateTime Day(int i) { return DateTime(2004, 1, 1) + static_cast<double>(i); }

    long AddField(long dataId, const std::string& name, const FieldOptions& options = {})
    {
        CUDBFieldsSet set(&db);
        set.Open();
        set.AddNew();
        set.m_lDataID = static_cast<std::int32_t>(dataId);
        set.m_lGroupID = options.groupId;
        set.m_strName = name;
        set.m_nOriginFlags = options.origin;
        set.m_nType = options.type;
        set.m_lDefinitionFieldID = options.definitionFieldId;
        set.m_lPrimaryOutputFieldID = options.primaryOutputFieldId;
        set.m_nOutputFieldOrder = options.outputOrder;
        set.m_nProcessingType = options.processingType;
        set.m_nPendingUpdateType = options.pendingUpdate;
        set.Update();
        set.Close();
        CUDBFieldsSet last(&db);
        last.SetSortOrder(CUDBFieldsTable::kFieldID, true);
        last.Open();
        return last.m_lFieldID;
    }

    void AddInput(long ownerId, short order, long sourceId, const InputOptions& options = {})
    {
        CUDBFieldInputsSet set(&db);
        set.Open();
        set.AddNew();
        set.m_lPrimaryOutputFieldID = static_cast<std::int32_t>(ownerId);
        set.m_nOrder = order;
        set.m_lInputFieldID = static_cast<std::int32_t>(sourceId);
        set.m_dNumericValue = options.value;
        set.m_nLeadSize = options.lead;
        set.m_lProcessing = options.processing;
        set.m_nProcessingSize = options.processingSize;
        set.m_nSamples = options.samples;
        set.Update();
    }

    void SetSignalPrimary(long dataId, long fieldId)
    {
        db.Execute("UPDATE [Data] SET [Signal Primary] = ? WHERE [Data ID] = ?",
                   {DbValue(static_cast<std::int32_t>(fieldId)), DbValue(static_cast<std::int32_t>(dataId))});
    }

    static std::string MessageTexts()
    {
        std::string texts;
        for (const auto& m : foundation::App().Messages())
            texts += m.text + "\n";
        return texts;
    }

    std::filesystem::path dir;
    PortfolioFile db;
    LockServices services;
    foundation::AppServices* previous = nullptr;
    int seriesCount = 0;
};

} // namespace functest
