// The built-in display formats: added by name when missing, never over a format that exists.

#include "database/portfolio/tables/UDBFormatsTable.h"
#include "database/portfolio/tables/UDBSettingsTable.h"

#include "UDBFieldTestFixture.h"

#include <map>

namespace {

class DefaultFormats : public fieldtest::PortfolioTest {
protected:
    std::map<std::string, std::string> Stored()
    {
        std::map<std::string, std::string> formats;
        for (const auto& row : schemadump::detail::Query(m_db, "SELECT [Name], [Flags] FROM [Formats]"))
            formats[row[0]] += (formats.count(row[0]) ? "," : "") + row[1];
        return formats;
    }
};

TEST_F(DefaultFormats, MissingFormatsAreAddedAndExistingOnesKeepTheirFlags)
{
    CUDBFormatsTable table(&m_db);
    ASSERT_TRUE(table.OpenOrCreate(true, 0));
    table.Close();
    // The user's own "Price" (changed flags) and "signal" (another case: the same name to the
    // database) stay as they are.
    schemadump::Exec(m_db, "INSERT INTO [Formats] ([Name], [Flags]) VALUES ('Price', 7), ('signal', 0)");

    m_db.CreateDefaultFormats();
    m_db.CreateDefaultFormats();

    EXPECT_EQ(Stored(),
              (std::map<std::string, std::string>{
                  {"Currency", "3442"}, {"Integer", "3344"}, {"Percentage", "3506"}, {"Price", "7"}, {"signal", "0"}}));
    ExpectNoMessages();
}

TEST_F(DefaultFormats, ANameIsMatchedAsAValueNeverAsFilterText)
{
    CUDBFormatsTable table(&m_db);
    ASSERT_TRUE(table.OpenOrCreate(true, 0));
    table.Close();
    schemadump::Exec(m_db, "INSERT INTO [Formats] ([Name], [Flags]) VALUES ('Price', 3380)");

    // Spliced between double quotes, this name would match "Price" and never be added.
    const std::string name = "X\" OR [Name] <> \"";
    m_db.AddFormatIfMissing(name, 17);
    m_db.AddFormatIfMissing(name, 18);

    EXPECT_EQ(Stored()[name], "17");
    EXPECT_EQ(m_db.GetFormatName(m_db.FindFormatId(name)), name);
    ExpectNoMessages();
}

TEST_F(DefaultFormats, WithoutTheTableNothingIsAddedAndTheFailureIsReported)
{
    m_db.AddFormatIfMissing("Price", 3380);
    EXPECT_FALSE(m_db.TableExists("Formats"));
    EXPECT_FALSE(foundation::App().Messages().empty());
}

// A file with tables but no stored version never finished its creation (every finished open
// stamps it): the open completes it, default formats included.
TEST_F(DefaultFormats, AnExistingFileWithoutAStoredVersionIsCompletedWithTheFormats)
{
    CUDBSettingsTable settings(&m_db);
    ASSERT_TRUE(settings.OpenOrCreate(true, 0));
    settings.Close();
    m_db.Close();
    foundation::App().SetWorkDirectory(m_dir.string() + "/");

    CUDBDatabase opened;
    opened.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);
    ASSERT_EQ(opened.GetStatus(), kKDBOpen) << opened.GetFailureReason();
    EXPECT_EQ(schemadump::detail::Query(opened, "SELECT COUNT(*) FROM [Formats]")[0][0], "5");
    EXPECT_EQ(opened.GetSetting("UDB Version", ""), "83");
    opened.Close();
    m_db.Open((m_dir / "BWVQPort.mdb").string());
}

} // namespace
