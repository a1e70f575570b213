#pragma once

// The portfolio of the view benchmarks: a work directory of its own with an empty function
// database, and the portfolio the pool hands the view controllers, with the tables of saved views
// and of the analyses the view fields read.

#include "BenchPortfolio.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataViewFieldsTable.h"
#include "database/portfolio/tables/UDBDataViewSubchartsTable.h"
#include "database/portfolio/tables/UDBDataViewsTable.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldPostprocessingTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"

#include <memory>
#include <string>

namespace bench {

struct ViewPortfolio {
    TempDir dir;
    GrantingServices services;
    foundation::AppServices* previous = nullptr;
    std::unique_ptr<CDatabaseManager> pool;
    CUDBDatabase* db = nullptr;

    explicit ViewPortfolio(const std::string& prefix) : dir(prefix)
    {
        previous = foundation::InstallAppServices(&services);
        services.SetWorkDirectory(dir.Path().string() + "/");
        CMDBDatabase functions;
        CreateFunctionDatabase(functions, dir.Path());
        functions.Close();
        pool = std::make_unique<CDatabaseManager>();
        db = pool->AcquirePortfolioDatabase("B", kAcquireNoMessageBox | CUDBDatabase::kOpenCreate |
                                                     CUDBDatabase::kOpenCheckSchema);
        CreateTables<CUDBGroupsTable, CUDBDataViewsTable, CUDBDataViewFieldsTable, CUDBDataViewSubchartsTable,
                     CUDBFieldAnalysisTable, CUDBFieldPostprocessingTable, CUDBFieldOptimizationRangeTable>(*db);
    }
    ~ViewPortfolio()
    {
        pool->ReleaseDatabase("B", db);
        pool.reset();
        foundation::InstallAppServices(previous);
    }
    ViewPortfolio(const ViewPortfolio&) = delete;
    ViewPortfolio& operator=(const ViewPortfolio&) = delete;
};

} // namespace bench
