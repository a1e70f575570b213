#pragma once

// Fixture of the field edit model's tests: a new portfolio with every table in a work directory of
// the test's own, a function database holding the definitions and topology components a test
// adds, database access that hands both to the model, and application services that record the
// tasks, updates and processing requests the model makes.

#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBComponentsTable.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDLLsTable.h"
#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataGroupsTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "fieldmodel/FieldModelServices.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/AppServices.h"
#include "foundation/dao/DaoRecordset.h"
#include "support/FakeServices.h"
#include "support/PortfolioBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fieldmodeltest {

namespace fs = std::filesystem;
using foundation::DbValue;

class FunctionFile : public CMDBDatabase {
public:
    void CreateFile(const std::string& path)
    {
        Create(path);
        m_status = kKDBOpen;
        CMDBFunctionDefsTable defs(this);
        defs.OpenOrCreate(true, 0);
        CMDBFunctionDefInputsTable inputs(this);
        inputs.OpenOrCreate(true, 0);
        CMDBComponentsTable components(this);
        components.OpenOrCreate(true, 0);
        CMDBFunctionDLLsTable dlls(this);
        dlls.OpenOrCreate(true, 0);
    }
};

// A portfolio that names function definitions from the fixture's function database, as the
// pooled portfolio of the program does.
class TestPortfolio : public CUDBDatabase {
public:
    bool LookupFunctionDefName(long functionDefId, std::string& name) override
    {
        if (!m_functions)
            return false;
        name = m_functions->GetFunctionDefName(static_cast<std::int32_t>(functionDefId));
        return !name.empty();
    }
    CMDBDatabase* m_functions = nullptr;
};

// Hands the fixture's two databases to the model.
class TestAccess : public fieldmodel::DatabaseAccess {
public:
    CUDBDatabase* AcquirePortfolio(const std::string& tag) override
    {
        ++m_acquired[tag];
        return m_portfolio;
    }
    CMDBDatabase* AcquireFunctions(const std::string& tag) override
    {
        ++m_acquired[tag];
        return m_functions;
    }
    void Release(const std::string& tag, CKDBDatabase*) override { --m_acquired[tag]; }
    bool IsPortfolioTooLarge() override { return m_tooLarge; }

    CUDBDatabase* m_portfolio = nullptr;
    CMDBDatabase* m_functions = nullptr;
    bool m_tooLarge = false;
    std::map<std::string, int> m_acquired; // tag -> acquisitions not yet released
};

// The fake, installed for its own scope, with the series locks refused as the headless services
// refuse them. Series and group tasks are numbered on from m_lastTask, and an update ended with the
// skip flag stays open.
class RecordingServices : public testsupport::FakeServices {
public:
    RecordingServices()
    {
        refuseRead = 1;
        refuseWrite = true;
        m_previous = foundation::InstallAppServices(this);
    }
    ~RecordingServices() override { foundation::InstallAppServices(m_previous); }

    foundation::TaskHandle AddFieldProcessingTask(long long fieldId, void* portfolio, bool batch, bool flag) override
    {
        if (taskManagerHolds == 0)
            ++m_tasksAddedUnheld;
        return FakeServices::AddFieldProcessingTask(fieldId, portfolio, batch, flag);
    }
    foundation::TaskHandle AddSeriesTask(foundation::TaskHandle, int, long long, int, const std::string&) override
    {
        return ++m_lastTask;
    }
    foundation::TaskHandle AddGroupTask(foundation::TaskHandle, int, long long, int, const std::string&) override
    {
        return ++m_lastTask;
    }
    // An update ends only without the skip flag, which just asks for the refresh (the data
    // manager stays suspended until every update begun has ended).
    void BeginUpdate(const std::string& name) override { m_openUpdates.push_back(name); }
    void EndUpdate(const std::string& name, bool skip) override
    {
        if (skip)
            return;
        const auto open = std::find(m_openUpdates.begin(), m_openUpdates.end(), name);
        if (open != m_openUpdates.end())
            m_openUpdates.erase(open);
    }

    std::vector<std::string> m_openUpdates;
    int m_tasksAddedUnheld = 0; // processing tasks added while the task manager could start them
    foundation::TaskHandle m_lastTask = 100;

private:
    foundation::AppServices* m_previous;
};

class FieldModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_dir = fs::temp_directory_path() / ("orvanta-fieldmodel-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(m_dir);
        foundation::App().SetWorkDirectory(m_dir.string() + "/");
        m_db.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);
        ASSERT_EQ(m_db.GetStatus(), kKDBOpen) << m_db.GetFailureReason();
        m_functions.CreateFile((m_dir / "BWVQMain.mdb").string());
        m_db.m_functions = &m_functions;
        m_access.m_portfolio = &m_db;
        m_access.m_functions = &m_functions;
        m_previousAccess = fieldmodel::InstallDatabaseAccess(&m_access);
        foundation::App().ClearMessages();
    }
    void TearDown() override
    {
        fieldmodel::InstallDatabaseAccess(m_previousAccess);
        for (const auto& [tag, count] : m_access.m_acquired)
            EXPECT_EQ(count, 0) << "acquired and not released under " << tag;
        EXPECT_EQ(m_services.m_openUpdates, std::vector<std::string>()) << "every update begun has ended";
        m_functions.Close();
        m_db.Close();
        std::error_code error;
        fs::remove_all(m_dir, error);
    }

    long AddSeries(const std::string& ticker, std::int32_t period = 0x20001)
    {
        return testsupport::PortfolioBuilder(m_db).AddSeries(ticker, period);
    }

    long AddGroup(const std::string& name) { return testsupport::PortfolioBuilder(m_db).AddGroup(name, 1); }

    void AddMember(long dataId, long groupId) { testsupport::PortfolioBuilder(m_db).AddToGroup(dataId, groupId); }

    // A raw series or group field is the facade's own; a computed one is written by hand, without
    // the processing request the facade would give it, and with the primary output given.
    long AddField(const std::string& name, std::uint32_t origin, long dataId, long groupId = 0,
                  short type = kFieldTypeValue, long primaryOutput = 0)
    {
        if ((origin & kOriginRawData) && primaryOutput == 0)
            return testsupport::PortfolioBuilder(m_db).AddField(
                {.name = name, .dataId = dataId, .groupId = groupId, .origin = origin, .type = type});
        CUDBFieldsSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_name = name;
        set.m_originFlags = origin;
        set.m_dataID = dataId;
        set.m_groupID = groupId;
        set.m_type = type;
        set.m_primaryOutputFieldID = primaryOutput;
        set.Update();
        set.Close();
        CUDBFieldsSet last(&m_db);
        last.SetSortOrder(CUDBFieldsTable::kFieldID, true);
        last.Open(kDaoReadOnly);
        return last.m_fieldID;
    }

    struct DefinitionInput {
        std::string name;
        short type = 1; // series only
        double value = 0.0;
        short flags = 0;
        double optMin = 0.0;
        double optMax = 0.0;
    };
    long AddDefinition(const std::string& name, const std::string& formulaName,
                       const std::vector<DefinitionInput>& inputs, short type = 0)
    {
        CMDBFunctionDefsSet set(&m_functions);
        set.Open();
        set.AddNew();
        set.m_nameInSelection = name;
        set.m_nameInFormula = formulaName;
        set.m_type = type;
        set.Update();
        set.Close();
        CMDBFunctionDefsSet last(&m_functions);
        last.SetSortOrder(CMDBFunctionDefsTable::kFunctionDefId, true);
        last.Open(kDaoReadOnly);
        const long id = last.m_functionDefId;
        last.Close();
        short order = 1;
        for (const auto& input : inputs) {
            CMDBFunctionDefInputsSet row(&m_functions);
            row.Open();
            row.AddNew();
            row.m_functionDefId = static_cast<std::int32_t>(id);
            row.m_order = order++;
            row.m_defaultName = input.name;
            row.m_type = input.type;
            row.m_defaultValue = input.value;
            row.m_flags = input.flags;
            row.m_defaultOptMin = input.optMin;
            row.m_defaultOptMax = input.optMax;
            row.Update();
        }
        return id;
    }

    struct Component {
        short displayOrder;
        short type;
        short hiddenLayer = 0;
        std::vector<short> inputs = {};
        double defaultStepSize = 0.1;
    };
    void AddTopology(short topology, const std::vector<Component>& components)
    {
        for (const auto& c : components) {
            CMDBComponentsSet row(&m_functions);
            row.Open();
            row.AddNew();
            row.m_topology = topology;
            row.m_displayOrder = c.displayOrder;
            row.m_parameterOrder = c.displayOrder;
            row.m_name = "C" + std::to_string(c.displayOrder);
            row.m_type = c.type;
            row.m_hiddenLayer = c.hiddenLayer;
            for (int i = 0; i < CMDBComponentsTable::kInputCount; ++i)
                row.m_inputs[i] = i < static_cast<int>(c.inputs.size()) ? c.inputs[static_cast<std::size_t>(i)] : 0;
            row.m_positionX = 0;
            row.m_positionY = 0;
            row.m_defaultStepSize = c.defaultStepSize;
            row.Update();
        }
    }

    // The text of the first column of the first row the query returns ("<none>" without rows).
    std::string Value(const std::string& sql, const std::vector<DbValue>& params = {})
    {
        CDaoRecordset set(&m_db);
        set.m_filterParams = params;
        set.Open(kDaoForwardOnly | kDaoReadOnly, sql);
        if (set.IsEOF())
            return "<none>";
        const DbValue value = set.GetFieldVariantByIndex(0);
        return value.HasValue() ? value.AsText() : "<null>";
    }
    long Count(const std::string& sql, const std::vector<DbValue>& params = {})
    {
        return std::stol(Value(sql, params));
    }

    fs::path m_dir;
    TestPortfolio m_db;
    FunctionFile m_functions;
    TestAccess m_access;
    RecordingServices m_services;
    fieldmodel::DatabaseAccess* m_previousAccess = nullptr;
};

} // namespace fieldmodeltest
