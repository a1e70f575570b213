/*
 * Checks how the automation server describes its classes and how it announces itself to D-Bus. The
 * first tests treat the object map as a table: ids, paths and names must be consistent, and
 * lookups by ProgID or class id must land on the right entry. One test ties the field classes
 * named by the database code to the same map, so the two cannot drift apart. The registration
 * tests write real service files, each in a temporary directory of its own, and read them back.
 */
#include "automation/server/AutomationObjectMap.h"
#include "automation/server/ServerRegistration.h"
#include "database/common/FieldAutomationClass.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace automation;

TEST(AutomationObjectMap, EveryClassHasOneEntryWithUniqueIdsAndPaths)
{
    const auto& map = ObjectMap();
    // A class added to the map needs this count and the three below raised with it.
    ASSERT_EQ(map.size(), 46u);
    // Sets drop duplicates, so a size equal to the number of entries proves that the values are
    // unique.
    std::set<std::string> classIds, interfaceIds, segments;
    for (std::size_t i = 0; i < map.size(); ++i) {
        // Ids run from 1 without gaps in the order of the table, so the entry of id n sits at
        // index n - 1. An entry inserted out of order fails here.
        EXPECT_EQ(static_cast<int>(map[i].id), static_cast<int>(i) + 1);
        classIds.insert(map[i].classId);
        interfaceIds.insert(map[i].interfaceId);
        segments.insert(map[i].pathSegment);
    }
    EXPECT_EQ(classIds.size(), 46u);
    EXPECT_EQ(interfaceIds.size(), 46u);
    EXPECT_EQ(segments.size(), 46u);
}

TEST(AutomationObjectMap, FindsClassesByProgIdOrClassIdInAnyCase)
{
    struct Case {
        const char* key;
        AutoClassId expected;
    };
    // A ProgID is found with or without its version suffix, and a class id with or without braces;
    // letter case does not matter in either.
    const Case cases[] = {
        {"Orvanta.VQApplication", AutoClassId::kApplication},
        {"orvanta.vqapplication.4", AutoClassId::kApplication},
        {"Orvanta.VQField.1", AutoClassId::kField},
        {"{07B5C010-AE1E-4BB3-95F0-C498E985B46B}", AutoClassId::kField},
        {"51841795-3e14-4e77-b365-825fb3ac84a4", AutoClassId::kDataSeries},
    };
    for (const Case& c : cases) {
        const AutoClassEntry* entry = FindClass(c.key);
        ASSERT_NE(entry, nullptr) << c.key;
        EXPECT_EQ(entry->id, c.expected) << c.key;
    }
    // A version suffix must be the class's own: the application is found above under .4, so .1
    // finds nothing, although .1 is right for the field class.
    EXPECT_EQ(FindClass("Orvanta.VQApplication.1"), nullptr);
    EXPECT_EQ(FindClass("Orvanta.Nothing"), nullptr);
    EXPECT_EQ(VersionedProgId(ClassEntry(AutoClassId::kTradingStyle)), "Orvanta.VQTradingStyle.1");
    EXPECT_EQ(DisplayName(ClassEntry(AutoClassId::kField)), "VQField Class");
    EXPECT_EQ(InterfaceName(AutoClassId::kGroup), "com.brelwick.Orvanta.Group");
}

// Older clients name a class by the names its segment gives it; the application's class has its own.
TEST(AutomationObjectMap, ClassAndInterfaceNamesFollowTheSegment)
{
    const AutoClassEntry& trade = ClassEntry(AutoClassId::kSignalAnalysisTrade);
    EXPECT_EQ(trade.className, "CAutoVQSignalAnalysisTrade");
    EXPECT_EQ(trade.interfaceName, "IAutoVQSignalAnalysisTrade");
    // The application is the exception: its class name does not follow the CAutoVQ pattern, though
    // its interface name does.
    const AutoClassEntry& application = ClassEntry(AutoClassId::kApplication);
    EXPECT_EQ(application.className, "COrvantaApp");
    EXPECT_EQ(application.progId, "Orvanta.VQApplication");
    EXPECT_EQ(application.interfaceName, "IAutoVQApplication");
}

// The field classes the portfolio names for its fields are classes of the server, under their ids.
TEST(AutomationObjectMap, FieldClassesOfThePortfolioAreServed)
{
    // No flag at all, then each single bit from 0x1 to 0x400, so every one of these origins must
    // lead to a served class.
    for (const std::uint32_t origin : {0u, 1u, 2u, 4u, 8u, 0x10u, 0x20u, 0x40u, 0x80u, 0x100u, 0x200u, 0x400u}) {
        const FieldAutomationClass& kind = FieldAutomationClassForOrigin(origin);
        const AutoClassEntry* entry = FindClass(kind.progId);
        ASSERT_NE(entry, nullptr) << kind.progId;
        // Compares the text of the ids; the two tables hold separate C strings, so comparing
        // pointers would prove nothing.
        EXPECT_STREQ(entry->classId, kind.classId) << kind.progId;
    }
}

class ServerRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        // The random suffix keeps test runs going on at the same time out of each other's
        // directories.
        m_dir = fs::temp_directory_path() / ("orvanta-registration-" + std::to_string(rd()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    // A missing file reads as an empty string, so a comparison with the expected text fails
    // instead of throwing.
    std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path m_dir;
};

TEST_F(ServerRegistrationTest, RegisteringWritesTheServiceFileAndUnregisteringRemovesIt)
{
    // The services directory does not exist yet, so registering has to create it. The trailing
    // slash is part of the form in which the directory is passed.
    const std::string dir = (m_dir / "services").string() + "/";
    ASSERT_TRUE(RegisterServer("/opt/orvanta/bin/orvanta", dir));
    const std::string path = ServiceFilePath(dir);
    EXPECT_EQ(Read(path),
              "[D-BUS Service]\nName=com.brelwick.Orvanta\nExec=\"/opt/orvanta/bin/orvanta\" -automation\n");
    // A later start with the program moved rewrites the file.
    ASSERT_TRUE(RegisterServer("/home/a b/orvanta", dir));
    // The path contains a space, so the quotes on the Exec line are what keep it one argument.
    EXPECT_NE(Read(path).find("Exec=\"/home/a b/orvanta\" -automation"), std::string::npos);
    // No .new file may stay beside the service file once registering has finished.
    EXPECT_FALSE(fs::exists(path + ".new"));
    EXPECT_TRUE(UnregisterServer(dir));
    EXPECT_FALSE(fs::exists(path));
    // Nothing is left to remove the second time, and that still counts as success.
    EXPECT_TRUE(UnregisterServer(dir));
}

TEST_F(ServerRegistrationTest, ProgramPathsTheExecLineCannotCarryAreRefused)
{
    const std::string dir = m_dir.string() + "/";
    // In turn: an empty path, a relative one, a double quote that would end the quoted path early,
    // a dollar sign, and a line break that would split the Exec line.
    for (const char* bad : {"", "relative/orvanta", "/a\"b/orvanta", "/a$HOME/orvanta", "/a\nb"})
        EXPECT_FALSE(RegisterServer(bad, dir)) << bad;
    // A refusal must come before anything is written, so none of the five attempts leaves a
    // service file.
    EXPECT_FALSE(fs::exists(ServiceFilePath(dir)));
}

} // namespace
