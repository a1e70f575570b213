/*
 * Tests the objects that stand for one stored row (trading styles, functions, series, groups and
 * exchanges) and the collections that list styles and functions. An object is first given an id
 * and then reads its row when asked, so the tests change or delete rows, or take away the host's
 * database access, between calls and expect the next answer to differ. The result codes separate
 * the cases: an object without an id, a row that is gone and a database that cannot be reached do
 * not all answer alike.
 */
#include "AutomationFixture.h"

#include "automation/ClientFiles.h"
#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "automation/objects/portfolio/AutoVQExchange.h"
#include "automation/objects/portfolio/AutoVQFunction.h"
#include "automation/objects/portfolio/AutoVQGroup.h"
#include "automation/objects/portfolio/AutoVQTradingStyle.h"

#include <algorithm>
#include <fstream>

#include <strings.h>

namespace automationtest {
namespace {

using namespace automation;

using TradingStyleTest = AutomationTest;

// The default style for signals is a reserved id without a row. Its flags and market type have to
// come from the id alone, which is why they must work with no database access.
TEST_F(TradingStyleTest, SpecialStylesAnswerWithoutTheDatabase)
{
    CAutoVQTradingStyle style(m_host);
    ASSERT_EQ(style.put_ID(CAutoVQTradingStyle::kDefaultForSignal), S_OK);
    // This comes after put_ID, so only the reads below are shown to manage without access.
    m_host.m_access = nullptr; // no database can be had
    bool forSignal = false, isDefault = false, isCurrent = true;
    style.get_IsForSignal(forSignal);
    style.get_IsDefaultForSignal(isDefault);
    style.get_IsCurrentForSignal(isCurrent);
    EXPECT_TRUE(forSignal);
    EXPECT_TRUE(isDefault);
    EXPECT_FALSE(isCurrent);
    long market = 9;
    EXPECT_EQ(style.get_MarketType(market), S_OK);
    EXPECT_EQ(market, 0);
    std::string name;
    // The name is filled in although the call reports failure, so a caller that stops at the
    // result code misses it.
    EXPECT_EQ(style.get_Name(name), E_FAIL);
    EXPECT_EQ(name, "<Default For Signal>");
}

TEST_F(TradingStyleTest, StoredStyleReadsItsRowAtEachCall)
{
    const long id = AddTradingStyle("Swing", 5);
    CAutoVQTradingStyle style(m_host);
    ASSERT_EQ(style.put_ID(id), S_OK);
    std::string name;
    long market = 0;
    EXPECT_EQ(style.get_Name(name), S_OK);
    EXPECT_EQ(name, "Swing");
    EXPECT_EQ(style.get_MarketType(market), S_OK);
    EXPECT_EQ(market, 5);

    // Deleting the row under a bound object shows that nothing is cached. The two getters then
    // differ: the name fails and is emptied, while the market type answers S_OK with 0 in place of
    // the 5 read before.
    m_db.Execute("DELETE FROM [Trading Styles] WHERE [Trading Style ID] = ?", std::vector<foundation::DbValue>{id});
    EXPECT_EQ(style.get_Name(name), E_OBJECT_REQUIRED);
    EXPECT_EQ(name, "");
    EXPECT_EQ(style.get_MarketType(market), S_OK);
    EXPECT_EQ(market, 0);

    CAutoVQTradingStyle unbound(m_host);
    EXPECT_EQ(unbound.put_ID(0), E_FAIL);
    // Prefilled with 5 so that the 0 read back must have been written by get_ID, and the refused
    // put_ID(0) has left the object unbound.
    long boundId = 5;
    unbound.get_ID(boundId);
    EXPECT_EQ(boundId, 0);
    EXPECT_EQ(unbound.get_Name(name), E_OBJECT_REQUIRED);
}

TEST_F(TradingStyleTest, CollectionFindsStoredStylesByName)
{
    const long swing = AddTradingStyle("Swing", 1);
    const long day = AddTradingStyle("Day", 1);
    std::shared_ptr<CAutoVQTradingStyleCollection> styles;
    ASSERT_EQ(m_application.get_TradingStyles(styles), S_OK);
    // Every stored style, ordered by name.
    EXPECT_EQ(static_cast<long>(styles->Items().size()), Count("SELECT COUNT(*) FROM [Trading Styles]"));
    std::vector<std::string> names;
    for (const auto& item : styles->Items()) {
        std::string name;
        EXPECT_EQ(item->get_Name(name), S_OK);
        names.push_back(name);
    }
    // The order ignores case, so the check uses strcasecmp; a plain string comparison would put
    // every capital before the small letters and could reject a correct list.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }));
    CAutoVQTradingStyleCollection::ItemPtr dayItem;
    EXPECT_EQ(styles->FindByName("Day", dayItem), S_OK);
    EXPECT_EQ(dayItem->BoundId(), day);
    CAutoVQTradingStyleCollection::ItemPtr item;
    EXPECT_EQ(styles->get_Item(AutoIndex::Name("swing"), item), S_OK);
    EXPECT_EQ(item->BoundId(), swing);
    EXPECT_EQ(styles->FindByName("", item), E_INVALIDARG);
    EXPECT_EQ(styles->FindByName("Nothing", item), E_SUBSCRIPT_OUT_OF_RANGE);
    // A stored style that is not in the collection is not found either.
    CAutoVQTradingStyleCollection empty(m_host);
    // Id 0 leaves this collection without items while Swing is still stored. The search must
    // therefore look at the items held and not at the table, and it must clear the item found
    // earlier.
    empty.Initialize(0);
    EXPECT_EQ(empty.FindByName("Swing", item), E_SUBSCRIPT_OUT_OF_RANGE);
    EXPECT_EQ(item, nullptr);
}

using FunctionObjectTest = AutomationTest;

// Walks through the stored type codes 0 to 5. Several stored codes share one public type: 0, 2 and
// 3 all read as type 0, while 4 reads as 2 and 5 as 3. A name for use in formulas is given for
// stored code 0 alone, so the public type does not tell whether one exists.
TEST_F(FunctionObjectTest, TypeAndFormulaNameFollowTheStoredType)
{
    struct Case {
        short stored;
        long type;
        HRESULT formulaResult;
    };
    const Case cases[] = {{0, 0, S_OK},      {1, 1, E_NOTIMPL}, {2, 0, E_NOTIMPL},
                          {3, 0, E_NOTIMPL}, {4, 2, E_NOTIMPL}, {5, 3, E_NOTIMPL}};
    for (const Case& c : cases) {
        const long id = AddUserDefinition("Def" + std::to_string(c.stored), "DEF" + std::to_string(c.stored), c.stored);
        CAutoVQFunction function(m_host);
        ASSERT_EQ(function.put_ID(id), S_OK);
        long type = -1;
        EXPECT_EQ(function.get_Type(type), S_OK);
        EXPECT_EQ(type, c.type) << c.stored;
        std::string formula = "stale";
        EXPECT_EQ(function.get_NameInFormula(formula), c.formulaResult) << c.stored;
        // On E_NOTIMPL the stale text must be gone; only the first case, DEF0, keeps a name.
        EXPECT_EQ(formula, c.formulaResult == S_OK ? "DEF0" : "");
    }
    CAutoVQFunction unbound(m_host);
    EXPECT_EQ(unbound.put_ID(0), E_FAIL);
    std::string name;
    EXPECT_EQ(unbound.get_Name(name), E_OBJECT_REQUIRED);
    long type = 0;
    EXPECT_EQ(unbound.get_Type(type), E_OBJECT_REQUIRED);
}

TEST_F(FunctionObjectTest, ExportWritesANewFileOfABareNameOnly)
{
    const long id = AddUserDefinition("Average", "AVG");
    CAutoVQFunction function(m_host);
    function.put_ID(id);
    EXPECT_EQ(function.Export(""), E_INVALIDARG);
    // These cover a step to the parent, an absolute path, a subfolder, the bare parent entry and a
    // backslash, which Linux would accept as an ordinary character in a file name.
    for (const char* bad : {"../escape.vqf", "/tmp/abs.vqf", "sub/dir.vqf", "..", "a\\b.vqf"})
        EXPECT_EQ(function.Export(bad), E_INVALIDARG) << bad;
    ASSERT_EQ(function.Export("average.vqf"), S_OK);
    // The path is joined without a separator, so ClientFileDirectory has to return its directory
    // with the trailing one.
    const std::string path = ClientFileDirectory(m_host) + "average.vqf";
    std::ifstream in(path);
    std::string header;
    std::getline(in, header);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the rest of the header line open.
    EXPECT_EQ(header.rfind("Orvanta Function ", 0), 0u) << header;
    // An existing file is never replaced.
    EXPECT_EQ(function.Export("average.vqf"), E_FILE_EXISTS);

    // Function definitions are deleted through m_functions, not through m_db, which the other
    // tests use for their rows.
    m_functions.Execute("DELETE FROM [Function Defs] WHERE [Function Def ID] = ?",
                        std::vector<foundation::DbValue>{id});
    EXPECT_EQ(function.Export("gone.vqf"), E_OBJECT_REQUIRED);
    // A failed export must not leave an empty file behind, since a later export under that name
    // would then fail with E_FILE_EXISTS.
    EXPECT_FALSE(fs::exists(ClientFileDirectory(m_host) + "gone.vqf"));
    CAutoVQFunction unbound(m_host);
    EXPECT_EQ(unbound.Export("x.vqf"), E_NOTIMPL);
}

TEST_F(FunctionObjectTest, CollectionsHoldOneTypeAndFindBySelectionOrFormulaName)
{
    const long average = AddUserDefinition("Average", "AVERAGEX");
    const long alert = AddUserDefinition("Breakout Alert", "BRK", 4);
    std::shared_ptr<CAutoVQFunctionCollection> functions, alerts, quantisets;
    ASSERT_EQ(m_application.get_Functions(functions), S_OK);
    ASSERT_EQ(m_application.get_Alerts(alerts), S_OK);
    ASSERT_EQ(m_application.get_Quantisets(quantisets), S_OK);
    // Each collection holds the definitions of its type only.
    for (const auto& [collection, type] : {std::pair{functions, 0L}, std::pair{alerts, 2L}}) {
        // An empty collection would pass this loop unnoticed; the lookups further down prove that
        // alerts and functions hold at least the two definitions added here.
        for (const auto& item : collection->Items()) {
            long itemType = -1;
            item->get_Type(itemType);
            EXPECT_EQ(itemType, type);
        }
    }
    EXPECT_TRUE(quantisets->Items().empty());
    CAutoVQFunctionCollection::ItemPtr byId;
    EXPECT_EQ(alerts->FindByName("Breakout Alert", byId), S_OK);
    EXPECT_EQ(byId->BoundId(), alert);
    CAutoVQFunctionCollection::ItemPtr item;
    // Here the search text is the formula name, whereas the alert above was found by its display
    // name.
    EXPECT_EQ(functions->FindByName("AVERAGEX", item), S_OK);
    EXPECT_EQ(item->BoundId(), average);
    // The definition exists but has another type, so the alerts collection must not find it.
    EXPECT_EQ(alerts->FindByName("Average", item), E_SUBSCRIPT_OUT_OF_RANGE);
    EXPECT_EQ(functions->FindByName("", item), E_INVALIDARG);
}

using RowObjectTest = AutomationTest;

TEST_F(RowObjectTest, SeriesExchangeAndGroupReadTheirRows)
{
    const long series = AddSeries("MSFT");
    const long group = AddGroup("Tech");
    const long exchange = AddExchange("Xetra");
    std::string text;
    CAutoVQDataSeries seriesObject(m_host);
    EXPECT_EQ(seriesObject.get_Name(text), S_OK); // unbound: empty, S_OK
    EXPECT_EQ(text, "");
    EXPECT_EQ(seriesObject.SetID(-1), E_FAIL);
    seriesObject.SetID(series);
    EXPECT_EQ(seriesObject.get_Symbol(text), S_OK);
    EXPECT_EQ(text, "MSFT");
    // No row has this id, so the bound object fails on reading, unlike the unbound one above,
    // which answers S_OK with an empty name.
    seriesObject.SetID(series + 100);
    EXPECT_EQ(seriesObject.get_Name(text), E_OBJECT_REQUIRED);

    CAutoVQGroup groupObject(m_host);
    groupObject.SetID(group);
    EXPECT_EQ(groupObject.get_Name(text), S_OK);
    EXPECT_EQ(text, "Tech");

    CAutoVQExchange exchangeObject(m_host);
    EXPECT_EQ(exchangeObject.SetID(0), E_FAIL);
    // An unbound exchange fails with E_FAIL, where an unbound series succeeds with an empty name.
    EXPECT_EQ(exchangeObject.get_Name(text), E_FAIL);
    exchangeObject.SetID(exchange);
    EXPECT_EQ(exchangeObject.get_Name(text), S_OK);
    EXPECT_EQ(text, "Xetra");
    // The name was read a moment ago, so E_HANDLE shows that the exchange goes back to the
    // database each time.
    m_host.m_access = nullptr;
    EXPECT_EQ(exchangeObject.get_Name(text), E_HANDLE);
}

} // namespace
} // namespace automationtest
