#include "database/pool/DatabaseManager.h"
#include "database/pool/DatabaseManagerStandardOpener.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/pool/MDBPoolFormatNames.h"
#include "database/functiondb/MDBSeedBuilder.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFormatsTable.h"
#include "foundation/AppServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A portfolio file that holds only its display formats.
class FormatsPortfolio : public CUDBDatabase {
public:
    void OpenFile(const std::string& path)
    {
        if (fs::exists(path)) {
            Open(path);
        } else {
            Create(path);
            CUDBFormatsTable table(this);
            table.OpenOrCreate(true, 0);
            table.Close();
            CUDBFormatsSet set(this);
            set.Open();
            set.AddNew();
            set.m_name = "Percent";
            set.Update();
        }
        m_status = kKDBOpen;
    }
};

class PortfolioOpener : public database::DatabaseManagerOpener {
public:
    explicit PortfolioOpener(std::string path) : m_path(std::move(path)) {}
    std::unique_ptr<CKDBDatabase> CreateDatabase(int) override { return std::make_unique<FormatsPortfolio>(); }
    void OpenFull(CKDBDatabase& db, int, unsigned) override { static_cast<FormatsPortfolio&>(db).OpenFile(m_path); }
    void OpenQuick(CKDBDatabase& db, int kind, unsigned options) override { OpenFull(db, kind, options); }

private:
    std::string m_path;
};

TEST(MDBPool, TheLinesNameDisplayFormatsThroughThePool)
{
    std::random_device rd;
    const fs::path root =
        fs::temp_directory_path() / ("orvanta-mdbpool-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(root / "work");
    std::string error;
    ASSERT_TRUE(database::MDBSeedBuilder::Build((root / "none").string(), (root / "install/Seed/BWVQSeed.mdb").string(),
                                                error));
    foundation::App().SetInstallDirectory((root / "install").string());
    foundation::App().SetWorkDirectory((root / "work").string());
    foundation::App().ClearMessages();
    {
        CDatabaseManager pool;
        auto& opener = dynamic_cast<database::DatabaseManagerStandardOpener&>(pool.GetOpener());
        opener.SetKindOpener(kPortfolioDatabase,
                             std::make_unique<PortfolioOpener>((root / "work/BWVQPort.mdb").string()));

        CMDBDatabase* functions = pool.AcquireFunctionDatabase("T", kAcquireValidate | kMDBOpenCreate);
        ASSERT_NE(functions, nullptr);
        EXPECT_EQ(pool.GetSetting("MDB Version", ""), "9");
        pool.SetSetting("Startup Option", "None");
        EXPECT_EQ(pool.GetSetting("Startup Option", "Welcome"), "None");

        database::MDBPoolFormatNames formats(pool);
        database::InstallMDBFormatNames(&formats);
        CMDBFunctionDefsSet set(functions);
        set.m_functionDefId = 10000;
        set.m_nameInSelection = set.m_nameInFormula = "F";
        set.m_defaultFormatId = 1;
        std::ostringstream out;
        set.WriteText(out);
        EXPECT_EQ(out.str(), "FUNCTION: F\n   FORMULA: F\n   FORMAT: Percent\n\n");
        std::istringstream in("   FORMAT: Percent\n\n");
        set.m_defaultFormatId = 0;
        set.ReadText(in);
        EXPECT_EQ(set.m_defaultFormatId, 1);
        std::istringstream unknown("   FORMAT: Nothing\n\n");
        set.ReadText(unknown);
        EXPECT_EQ(set.m_defaultFormatId, 0) << "a format the portfolio lacks reads as none";
        database::InstallMDBFormatNames(nullptr);
        pool.ReleaseDatabase("T", functions);
        EXPECT_TRUE(pool.AreAllReleased());
    }
    EXPECT_TRUE(foundation::App().Messages().empty());
    foundation::App().SetInstallDirectory({});
    fs::remove_all(root);
}

} // namespace
