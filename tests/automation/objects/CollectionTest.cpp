/*
 * Checks the collection template with its enumerator, the published constants, and the collection
 * of signal analyses read from the portfolio. The collection tests need no database: they fill a
 * collection with small objects that carry only an id and recognise them by it. A collection must
 * be given its capacity before it takes items, and an enumerator keeps its own list and position.
 * The last test uses the database fixture and compares the collection with the table behind it.
 */
#include "automation/objects/AutoVQCollection.h"
#include "automation/objects/AutoVQConstants.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace automation;

// The least an object needs to be held by the collection. The id is the only thing that tells two
// of them apart.
class Item : public CAutoVQObject {
public:
    explicit Item(long id) : m_id(id) {}
    AutoClassId ClassId() const override { return AutoClassId::kGroup; }
    long BoundId() const override { return m_id; }

private:
    long m_id;
};

using Collection = CAutoVQCollection<Item>;

// Initialize fixes the capacity at the number of ids and must come before Append, which fails on a
// collection without one. The collection returned is therefore full.
std::shared_ptr<Collection> Make(std::initializer_list<long> ids, Collection::Lookup lookup = Collection::Lookup::Name)
{
    auto collection = std::make_shared<Collection>(AutoClassId::kGroupCollection, lookup);
    collection->Initialize(static_cast<long>(ids.size()));
    for (const long id : ids)
        collection->Append(std::make_shared<Item>(id));
    return collection;
}

// The index counts from 1. Every refusal becomes -1, so the ids used in the tests must not be
// negative.
long IdAt(Collection& collection, long index)
{
    Collection::ItemPtr item;
    return collection.get_Item(AutoIndex::Number(index), item) == S_OK ? item->BoundId() : -1;
}

TEST(AutomationCollection, ItemIndexesAreOneBasedAndOnlyWholeNumbersCount)
{
    // With NumberOnly a name is an argument of the wrong kind, not a name that was not found.
    auto collection = Make({10, 20, 30}, Collection::Lookup::NumberOnly);
    struct Case {
        AutoIndex index;
        HRESULT result;
        long id;
    };
    // A number outside 1 to 3 is out of range, while an index of another kind is invalid even if
    // its value would fit, as the real 1.0 shows. The 16-bit case 0x7FFF0002 keeps 0x0002 and
    // finds the second item, 20.
    const Case cases[] = {
        {AutoIndex::Number(0), E_SUBSCRIPT_OUT_OF_RANGE, 0},
        {AutoIndex::Number(1), S_OK, 10},
        {AutoIndex::Number(3), S_OK, 30},
        {AutoIndex::Number(4), E_SUBSCRIPT_OUT_OF_RANGE, 0},
        // A 16-bit index reads its low 16 bits only.
        {AutoIndex::Number(0x7FFF0002, AutoIndex::Type::I2), S_OK, 20},
        {AutoIndex::Number(2, AutoIndex::Type::Int), S_OK, 20},
        {AutoIndex::Real(1.0), E_INVALIDARG, 0},
        {AutoIndex::Name("x"), E_INVALIDARG, 0},
        {AutoIndex::Date(40000.0), E_INVALIDARG, 0},
        {AutoIndex{}, E_INVALIDARG, 0},
    };
    for (const Case& c : cases) {
        // Starts with an unrelated item, so the expected id 0 proves that a failed lookup clears
        // the result.
        Collection::ItemPtr item = std::make_shared<Item>(99);
        EXPECT_EQ(collection->get_Item(c.index, item), c.result);
        EXPECT_EQ(item ? item->BoundId() : 0, c.id);
    }
    Collection::ItemPtr none;
    // Initialised with capacity 0, a collection answers out of range.
    EXPECT_EQ(Make({})->get_Item(AutoIndex::Number(1), none), E_SUBSCRIPT_OUT_OF_RANGE);
}

TEST(AutomationCollection, CapacityIsFixedAndRemoveShiftsTheLaterItems)
{
    auto collection = Make({1, 2, 3});
    // The three places are taken, so the append is refused and the collection does not grow.
    EXPECT_EQ(collection->Append(std::make_shared<Item>(4)), DISP_E_BADINDEX);
    long count = 0;
    collection->get_Count(count);
    EXPECT_EQ(count, 3);

    std::shared_ptr<CEnumVariant<Item>> before;
    ASSERT_EQ(collection->get__NewEnum(before), S_OK);
    EXPECT_EQ(collection->Remove(1), S_OK);
    EXPECT_EQ(IdAt(*collection, 1), 2);
    // Two items are left after the removal, so 3 is now one beyond the end.
    EXPECT_EQ(collection->Remove(3), E_FAIL);
    EXPECT_EQ(collection->Remove(0), E_FAIL);
    collection->get_Count(count);
    EXPECT_EQ(count, 2);

    // The enumerator made before the removal still hands out the removed item.
    std::vector<std::shared_ptr<Item>> items;
    unsigned long fetched = 0;
    // Five are asked for and three delivered: S_FALSE reports the shortfall, and the count says
    // how many entries are valid.
    EXPECT_EQ(before->Next(5, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 3u);
    EXPECT_EQ(items.front()->BoundId(), 1);

    // Never initialised, which is different from a capacity of 0: each operation here answers
    // E_FAIL.
    Collection empty(AutoClassId::kGroupCollection, Collection::Lookup::Name);
    std::shared_ptr<CEnumVariant<Item>> enumerator;
    EXPECT_EQ(empty.Append(std::make_shared<Item>(1)), E_FAIL);
    EXPECT_EQ(empty.Remove(1), E_FAIL);
    EXPECT_EQ(empty.get__NewEnum(enumerator), E_FAIL);
}

TEST(AutomationCollection, EnumeratorStepsSkipsResetsAndClones)
{
    auto collection = Make({1, 2, 3});
    std::shared_ptr<CEnumVariant<Item>> e;
    ASSERT_EQ(collection->get__NewEnum(e), S_OK);
    std::vector<std::shared_ptr<Item>> items;
    // Preset to 7 to show that asking for no items still writes 0.
    unsigned long fetched = 7;
    EXPECT_EQ(e->Next(0, items, &fetched), S_OK);
    EXPECT_EQ(fetched, 0u);
    e->Next(1, items, nullptr);
    e->Next(1, items, nullptr);
    std::shared_ptr<CEnumVariant<Item>> clone;
    // The clone takes over the position after two items, so both go on with the third.
    ASSERT_EQ(e->Clone(clone), S_OK);
    EXPECT_EQ(clone->Next(1, items, &fetched), S_OK);
    EXPECT_EQ(items.front()->BoundId(), 3);
    // The clone advanced alone.
    EXPECT_EQ(e->Next(1, items, &fetched), S_OK);
    EXPECT_EQ(items.front()->BoundId(), 3);
    EXPECT_EQ(e->Next(1, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(e->Reset(), S_OK);
    // Skipping past the end stops there, so the following Next finds nothing until Reset.
    EXPECT_EQ(e->Skip(5), S_FALSE);
    EXPECT_EQ(e->Next(1, items, &fetched), S_FALSE);
    e->Reset();
    EXPECT_EQ(e->Skip(2), S_OK);
    e->Next(1, items, nullptr);
    EXPECT_EQ(items.front()->BoundId(), 3);
}

// Compares bits and not values, because == takes 0.0 and -0.0 as equal. Clients may depend on the
// exact pattern.
TEST(AutomationConstants, ValuesAreTheExactBitPatterns)
{
    const CAutoVQConstants constants;
    auto bits = [](double value) {
        std::uint64_t pattern = 0;
        std::memcpy(&pattern, &value, sizeof pattern);
        return pattern;
    };
    struct Case {
        HRESULT (CAutoVQConstants::*getter)(double&) const;
        std::uint64_t pattern;
    };
    const Case cases[] = {
        {&CAutoVQConstants::get_EmptyValue, 0x0010000000000000ULL},
        {&CAutoVQConstants::get_SignalLong, 0x3FF0000000000000ULL},
        {&CAutoVQConstants::get_SignalExitShort, 0x3FD3333333333333ULL},
        {&CAutoVQConstants::get_SignalNone, 0x0000000000000000ULL},
        {&CAutoVQConstants::get_SignalExitLong, 0xBFD3333333333333ULL},
        {&CAutoVQConstants::get_SignalShort, 0xBFF0000000000000ULL},
        {&CAutoVQConstants::get_LongThreshold, 0x3FE0000000000000ULL},
        {&CAutoVQConstants::get_ExitShortThreshold, 0x3FC999999999999AULL},
        {&CAutoVQConstants::get_ExitLongThreshold, 0xBFC999999999999AULL},
        {&CAutoVQConstants::get_ShortThreshold, 0xBFE0000000000000ULL},
    };
    for (const Case& c : cases) {
        double value = 42.0;
        EXPECT_EQ((constants.*c.getter)(value), S_OK);
        EXPECT_EQ(bits(value), c.pattern);
    }
    long maxLong = 0;
    constants.get_MaxLong(maxLong);
    EXPECT_EQ(maxLong, 2147483647L);
    EXPECT_EQ(constants.Reserved(), S_OK);
}

} // namespace

#include "AutomationFixture.h"
#include "automation/objects/fields/AutoVQCommonSignalAnalysis.h"

namespace automationtest {
namespace {

using CommonSignalAnalysisTest = AutomationTest;

TEST_F(CommonSignalAnalysisTest, TheStatisticsOfThePortfolioAreFoundByNameInAnyCase)
{
    std::shared_ptr<CAutoVQCommonSignalAnalysisCollection> analyses;
    ASSERT_EQ(m_application.get_CommonSignalAnalyses(analyses), S_OK);
    EXPECT_EQ(static_cast<long>(analyses->Items().size()), Count("SELECT COUNT(*) FROM [SigAnal Settings]"));
    ASSERT_FALSE(analyses->Items().empty());
    std::string name;
    long code = 0;
    analyses->Items().front()->get_Name(name);
    analyses->Items().front()->get_Code(code);
    std::string upper = name;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    CAutoVQCommonSignalAnalysisCollection::ItemPtr item;
    EXPECT_EQ(analyses->FindByName(upper, item), S_OK);
    EXPECT_EQ(item->BoundId(), code);
    // Case is ignored but a leading space is not trimmed.
    EXPECT_EQ(analyses->FindByName(" " + name, item), E_SUBSCRIPT_OUT_OF_RANGE);
    EXPECT_EQ(analyses->FindByName("", item), E_INVALIDARG);

    CAutoVQCommonSignalAnalysis analysis;
    EXPECT_EQ(analysis.Initialize("", 4), E_FAIL);
    // Initialize reports failure for code 0 yet keeps the name, as the next check shows.
    EXPECT_EQ(analysis.Initialize("Net Profit", 0), E_FAIL);
    analysis.get_Name(name);
    EXPECT_EQ(name, "Net Profit");
}

} // namespace
} // namespace automationtest
