/*
 * Checks the typed settings keys against a real function database that is opened through a pool.
 * Each test gets a fresh temporary work folder, so a value stored by one test can't be seen by the
 * next. The calls take the pool rather than a connection, and the teardown checks that each
 * connection they borrowed has gone back. Some tests write through the typed calls and read the
 * raw text back, others do the reverse, which pins down both the stored form and the conversion.
 */
#include "TDBTestSupport.h"

#include "database/pool/DatabaseManager.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/common/UserSettingKeys.h"

#include <gtest/gtest.h>

#include <future>

namespace {

namespace fs = std::filesystem;
using Keys = UserSettingKeys;

// A work directory of its own with a function database made from the installation's seed,
// reached through the program's own pool.
class UserSettings : public ::testing::Test {
protected:
    // Both folders must be set before the first acquire, because the seed is looked up in one and
    // the database made in the other. The acquire is there for its side effect of creating the
    // file; the connection goes straight back so that the tests start with nothing borrowed.
    void SetUp() override
    {
        m_work = tdbtest::UniqueTempFolder("orvanta-usk-");
        foundation::App().SetInstallDirectory(tdbtest::BuildDataFolder());
        foundation::App().SetWorkDirectory(m_work.string());
        CMDBDatabase* created = m_manager.AcquireFunctionDatabase("T", kMDBOpenCreate | kAcquireValidate);
        ASSERT_NE(created, nullptr);
        m_manager.ReleaseDatabase("T", created);
    }
    void TearDown() override
    {
        // A typed call that forgets to release its connection fails here, whichever test made it.
        // The check comes before the folders are reset and removed.
        EXPECT_TRUE(m_manager.AreAllReleased());
        foundation::App().SetWorkDirectory({});
        foundation::App().SetInstallDirectory({});
        fs::remove_all(m_work);
    }

    fs::path m_work;
    CDatabaseManager m_manager;
};

TEST_F(UserSettings, EveryKeyReadsItsDefaultWhenNothingIsStored)
{
    // Walks the whole table of fixed keys, so a key added there is covered without a change here.
    // The literal checks after the loop are still needed: the loop compares a default with itself
    // and would not notice if the default were altered.
    for (const UserSettingKey& key : Keys::kFixedKeys) {
        // The function database notes the seed file's date when it is made from the seed.
        if (std::string(key.key) == Keys::kFunctionSeedFileDate.key)
            continue;
        EXPECT_EQ(Keys::Get(m_manager, key), key.defaultValue) << key.key;
    }
    EXPECT_EQ(Keys::Get(m_manager, Keys::kRestoreOption), "Never");
    EXPECT_EQ(Keys::Get(m_manager, Keys::kDllFlags), "128");
    EXPECT_EQ(Keys::GetInt(m_manager, Keys::kPredictionSortBy), 4);
    EXPECT_TRUE(Keys::GetBool(m_manager, Keys::kChartDefaultVolume));
    EXPECT_TRUE(Keys::GetBool(m_manager, Keys::kServiceSourceOverride));
    EXPECT_FALSE(Keys::GetBool(m_manager, Keys::kTaskManagerStarted));

    // The sample folders are appended with no separator, so the install directory has to end in a
    // slash.
    const std::string install = foundation::App().GetInstallDirectory();
    EXPECT_EQ(Keys::GetFolder(m_manager, Keys::kFunctionDirectory), install);
    EXPECT_EQ(Keys::GetFolder(m_manager, Keys::kSolutionDirectory), install + "Sample Solutions/");
    EXPECT_EQ(Keys::GetFolder(m_manager, Keys::kDataDirectory), install + "Sample Data/");
    EXPECT_EQ(Keys::GetFolder(m_manager, Keys::kNotesDirectory), install);
    // The default of this folder is empty and, unlike the folders above, is not replaced by the
    // install directory when read with Get.
    EXPECT_EQ(Keys::Get(m_manager, Keys::kKlvDllDirectory), "");
}

TEST_F(UserSettings, WithoutTheFunctionDatabaseReadsGiveDefaultsAndWritesAreDropped)
{
    Keys::Set(m_manager, Keys::kRestoreOption, "Always");
    // The file may be removed only once no connection is out. The reads below then have to look
    // for the file again instead of using one that is still open.
    ASSERT_TRUE(m_manager.WaitForAllReleased());
    m_manager.ClearShutdownState();
    fs::remove(m_work / CMDBDatabase::kFileName);
    // "Always" was stored a moment ago, so getting "Never" also shows that no copy of the value
    // outlives the file.
    EXPECT_EQ(Keys::Get(m_manager, Keys::kRestoreOption), "Never");
    Keys::Set(m_manager, Keys::kRestoreOption, "Sometimes");
    EXPECT_EQ(Keys::Get(m_manager, Keys::kRestoreOption), "Never");
    EXPECT_FALSE(fs::exists(m_work / CMDBDatabase::kFileName)) << "a read or write never creates the file";
}

TEST_F(UserSettings, AValueWrittenIsWhatTheNextReadSeesOnAnyThread)
{
    Keys::Set(m_manager, Keys::kRestoreOption, "Sometimes");
    EXPECT_EQ(Keys::Get(m_manager, Keys::kRestoreOption), "Sometimes");
    // The async policy forces a second thread; the default policy might run the lambda on this
    // one. Calling get() waits for it, so the captured references stay valid and its write is
    // finished before the read that follows.
    auto other = std::async(std::launch::async, [&] {
        const std::string seen = Keys::Get(m_manager, Keys::kRestoreOption);
        Keys::SetInt(m_manager, Keys::kInternetOverwrite, -1);
        return seen;
    });
    EXPECT_EQ(other.get(), "Sometimes");
    EXPECT_EQ(Keys::GetInt(m_manager, Keys::kInternetOverwrite), -1);

    EXPECT_TRUE(Keys::SetIfChanged(m_manager, Keys::kPortfolioFormat, "2"));
    EXPECT_FALSE(Keys::SetIfChanged(m_manager, Keys::kPortfolioFormat, "2")) << "written only when changed";
    // Nothing is stored under this key, yet the write counts as no change: the comparison is with
    // what a read would give, the default included.
    EXPECT_FALSE(Keys::SetIfChanged(m_manager, Keys::kTimeDisplayOption, "Exchange"));
}

TEST_F(UserSettings, ChartTogglesWriteTheOppositeValue)
{
    // The returned bool is the new state, not the old one: the first call gives true and stores
    // "True", the second gives false and stores "False".
    EXPECT_TRUE(Keys::Toggle(m_manager, Keys::kChartAxisRight)) << "a missing value counts as False";
    EXPECT_EQ(Keys::Get(m_manager, Keys::kChartAxisRight), "True");
    EXPECT_FALSE(Keys::Toggle(m_manager, Keys::kChartAxisRight));
    EXPECT_EQ(Keys::Get(m_manager, Keys::kChartAxisRight), "False");
}

TEST_F(UserSettings, ImportUpdateFlagsCountOnlyWhenKept)
{
    EXPECT_EQ(Keys::GetImportUpdateFlags(m_manager), 0);
    // The flags read as 0 although they are stored, because the keep bit is not among them.
    Keys::SetInt(m_manager, Keys::kImportUpdateFlags, Keys::kImportIncludeNotMarked | Keys::kImportOverwrite);
    EXPECT_EQ(Keys::GetImportUpdateFlags(m_manager), 0) << "without bit 28 the flags are ignored";
    Keys::SetInt(m_manager, Keys::kImportUpdateFlags, Keys::kImportKeepSettings | Keys::kImportOverwrite);
    EXPECT_EQ(Keys::GetImportUpdateFlags(m_manager), Keys::kImportKeepSettings | Keys::kImportOverwrite);
    // The flags are kept as one decimal number: bit 28 is 268435456, and the overwrite flag adds
    // 2.
    EXPECT_EQ(Keys::Get(m_manager, Keys::kImportUpdateFlags), "268435458");
}

TEST_F(UserSettings, RememberedFoldersAreTheChosenFilesFolder)
{
    // The file name is dropped and the trailing slash kept, so a caller can append a name
    // directly.
    Keys::SetFolderFromPath(m_manager, Keys::kDataDirectory, "/home/user/quotes/ibm.csv");
    EXPECT_EQ(Keys::GetFolder(m_manager, Keys::kDataDirectory), "/home/user/quotes/");
    // Stored raw, past the typed setter, so the change from backslashes to slashes has to happen
    // on reading.
    m_manager.SetSetting(Keys::kNotesDirectory, "C:\\Notes\\");
    EXPECT_EQ(Keys::GetFolder(m_manager, Keys::kNotesDirectory), "C:/Notes/");
}

TEST_F(UserSettings, ViewSizes)
{
    using Size = Keys::ViewSize;
    // The key holds the periodicity code in decimal, so daily, 0x20001, appears as 131073. Letters
    // for the kind of span follow, and the unit's key has a further U. Changing this format would
    // orphan sizes already stored.
    EXPECT_EQ(Keys::ViewSizeCountKey(foundation::kPeriodDaily, Keys::kChartDisplaySpan), "View Size 131073CD");
    EXPECT_EQ(Keys::ViewSizeUnitKey(foundation::kPeriodDaily, Keys::kSpreadsheetDataSpan), "View Size 131073SLU");
    const foundation::PeriodicityCode fifteenMinutes = 0x1000F;
    struct Case {
        foundation::PeriodicityCode periodicity;
        // Indexed by the kind of span, 0 to 2, in the order the loop below passes it.
        std::array<Size, 3> sizes;
    };
    const Case cases[] = {
        {fifteenMinutes, {Size{15, Keys::kUnitDays}, Size{15, Keys::kUnitWeeks}, Size{15, Keys::kUnitDays}}},
        {foundation::kPeriodMonthly,
         {Size{5, Keys::kUnitYears}, Size{25, Keys::kUnitYears}, Size{10, Keys::kUnitYears}}},
        {foundation::kPeriodWeekly, {Size{5, Keys::kUnitYears}, Size{10, Keys::kUnitYears}, Size{2, Keys::kUnitYears}}},
        {foundation::kPeriodDaily, {Size{1, Keys::kUnitYears}, Size{5, Keys::kUnitYears}, Size{1, Keys::kUnitYears}}},
        {0x20002, {Size{1, Keys::kUnitYears}, Size{5, Keys::kUnitYears}, Size{1, Keys::kUnitYears}}},
    };
    for (const Case& c : cases)
        for (int kind = 0; kind < 3; ++kind)
            EXPECT_EQ(Keys::GetViewSize(m_manager, c.periodicity, kind), c.sizes[kind]) << c.periodicity << " " << kind;

    // Count and unit are stored under separate keys, and a size is taken from them only when both
    // are usable.
    m_manager.SetSetting(Keys::ViewSizeCountKey(foundation::kPeriodDaily, 0), "3");
    EXPECT_EQ(Keys::GetViewSize(m_manager, foundation::kPeriodDaily, 0), (Size{1, Keys::kUnitYears}))
        << "one of the two keys alone: the default for both";
    m_manager.SetSetting(Keys::ViewSizeUnitKey(foundation::kPeriodDaily, 0), "5");
    EXPECT_EQ(Keys::GetViewSize(m_manager, foundation::kPeriodDaily, 0), (Size{3, Keys::kUnitMonths}));
    // The count of 3 is still stored, but 12 is not accepted as a unit, so the result is the
    // default of 1 year and not 3 of something.
    m_manager.SetSetting(Keys::ViewSizeUnitKey(foundation::kPeriodDaily, 0), "12");
    EXPECT_EQ(Keys::GetViewSize(m_manager, foundation::kPeriodDaily, 0), (Size{1, Keys::kUnitYears}));

    // Setting a size writes both keys. The code 0x1000F is 65551 in decimal, and bars are stored
    // as unit 0.
    Keys::SetViewSize(m_manager, fifteenMinutes, Keys::kChartDataSpan, Size{200, Keys::kUnitBars});
    EXPECT_EQ(m_manager.GetSetting("View Size 65551CL", ""), "200");
    EXPECT_EQ(m_manager.GetSetting("View Size 65551CLU", ""), "0");
    EXPECT_EQ(Keys::GetViewSize(m_manager, fifteenMinutes, Keys::kChartDataSpan), (Size{200, Keys::kUnitBars}));
}

TEST_F(UserSettings, ImportSchemaKeys)
{
    // The folder is dropped and the file name put in upper case, so the same name in another
    // folder or another case shares one section.
    EXPECT_EQ(Keys::ImportSchemaSection("/data/in/Quotes.txt"), "[QUOTES.TXT]");
    EXPECT_EQ(Keys::ImportSchemaKey("ibm.csv", Keys::kSkipLinesSuffix), "[IBM.CSV]_SkipLines");
    m_manager.SetSetting(Keys::ImportSchemaKey("ibm.csv", Keys::kUseSchemaSuffix), "True");
    m_manager.SetSetting(Keys::ImportSchemaKey("ibm.csv", Keys::kTimeWidthSuffix), "4");
    Keys::ClearImportSchemaKeys(m_manager, "ibm.csv");
    // The fallback "none" comes back only if no value is left, and the loop also covers suffixes
    // that were not set above.
    for (const char* suffix : Keys::kImportSchemaSuffixes)
        EXPECT_EQ(m_manager.GetSetting(Keys::ImportSchemaKey("ibm.csv", suffix), "none"), "none") << suffix;
}

} // namespace
