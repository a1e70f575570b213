#pragma once

// Fixture of the portfolio look-up tests: a new portfolio with every table (and its default rows)
// in a work directory of the test's own, and small builders of series, groups and fields.

#include "database/portfolio/tables/UDBDataGroupsTable.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "foundation/AppServices.h"
#include "support/PortfolioBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

namespace lookuptest {

namespace fs = std::filesystem;

class LookupsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_dir = fs::temp_directory_path() / ("orvanta-lookups-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(m_dir);
        foundation::App().SetWorkDirectory(m_dir.string() + "/");
        m_db.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);
        ASSERT_EQ(m_db.GetStatus(), kKDBOpen) << m_db.GetFailureReason();
        foundation::App().ClearMessages();
    }
    void TearDown() override
    {
        ExpectNoMessages();
        m_db.Close();
        fs::remove_all(m_dir);
    }

    long AddSeries(const std::string& ticker, std::int32_t period = 0x20001, const std::string& name = {})
    {
        return m_build.AddSeries(ticker, period, name);
    }

    long AddGroup(const std::string& name, long parent = 0) { return m_build.AddGroup(name, parent); }
    // A group at a place of its own choosing among its siblings, which the facade never picks.
    long AddGroup(const std::string& name, long parent, short order)
    {
        CUDBGroupsSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_name = name;
        set.m_parentID = parent;
        set.m_order = order;
        set.Update();
        set.Close();
        CUDBGroupsSet last(&m_db);
        last.SetSortOrder(CUDBGroupsTable::kGroupID, true);
        last.Open(kDaoReadOnly);
        return last.m_groupID;
    }

    void AddMember(long dataId, long groupId)
    {
        CUDBDataGroupsSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_dataId = dataId;
        set.m_groupId = groupId;
        set.Update();
    }

    struct Field {
        std::string name;
        std::uint32_t origin = kOriginRawData;
        long dataId = 0;
        long groupId = 0;
        short pending = 0;
        short type = kFieldTypeValue;
        long primaryOutput = 0;
    };
    // The facade writes a field as given unless it has a pending state or primary output of its
    // own, or is computed (the facade marks a computed series field for processing and names no
    // primary output for a group field's other outputs): those rows are written here.
    long AddField(const Field& f)
    {
        const bool computed = !(f.origin & (kOriginRawData | kOriginFixed));
        const bool asFacade = (f.dataId > 0) != (f.groupId > 0) && f.pending == 0 && f.primaryOutput == 0 &&
                              (f.origin & (kOriginRawData | kOriginPrimaryOutput)) &&
                              (f.groupId > 0 || !computed);
        if (asFacade)
            return m_build.AddField(
                {.name = f.name, .dataId = f.dataId, .groupId = f.groupId, .origin = f.origin, .type = f.type});
        CUDBFieldsSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_name = f.name;
        set.m_originFlags = f.origin;
        set.m_dataID = f.dataId;
        set.m_groupID = f.groupId;
        set.m_pendingUpdateType = f.pending;
        set.m_type = f.type;
        set.m_primaryOutputFieldID = f.primaryOutput;
        set.Update();
        set.Close();
        CUDBFieldsSet last(&m_db);
        last.SetSortOrder(CUDBFieldsTable::kFieldID, true);
        last.Open(kDaoReadOnly);
        return last.m_fieldID;
    }

    void EditSeries(long dataId, const std::function<void(CUDBDataSet&)>& edit)
    {
        CUDBDataSet set(&m_db);
        set.SetFilterId(CUDBDataSet::kDataId, dataId);
        set.Open();
        ASSERT_FALSE(set.IsEOF());
        set.Edit();
        edit(set);
        set.Update();
    }

    void ExpectNoMessages()
    {
        for (const auto& m : foundation::App().Messages())
            ADD_FAILURE() << "message: " << m.text;
        foundation::App().ClearMessages();
    }

    fs::path m_dir;
    CUDBDatabase m_db;
    testsupport::PortfolioBuilder m_build{m_db};
};

} // namespace lookuptest
