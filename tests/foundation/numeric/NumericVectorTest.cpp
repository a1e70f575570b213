#include "foundation/numeric/NumericVector.h"
#include "foundation/numeric/NumericMatrix.h"

#include <gtest/gtest.h>

#include <cstdint>

using foundation::DateTime;
using foundation::kMissingValue;

namespace {
CNumericVector values(std::initializer_list<double> list)
{
    CNumericVector v(static_cast<int>(list.size()));
    int i = 0;
    for (double x : list)
        v[i++] = x;
    return v;
}
} // namespace

TEST(NumericVector, ConstructionAndCopies)
{
    EXPECT_TRUE(CNumericVector(0).IsEmpty());
    EXPECT_TRUE(CNumericVector(-3).IsEmpty());
    EXPECT_EQ(CNumericVector(-3).Size(), 0);
    CNumericVector two(2);
    ASSERT_EQ(two.Size(), 2);
    EXPECT_EQ(two[0], kMissingValue);
    EXPECT_EQ(two[1], kMissingValue);

    const CNumericVector a = values({1, 2, 3});
    const CNumericVector extended(a, 9);
    ASSERT_EQ(extended.Size(), 4);
    EXPECT_EQ(extended[3], 9);
    EXPECT_EQ(extended[0], 1);
    const CNumericVector single(CNumericVector(0), 5);
    ASSERT_EQ(single.Size(), 1);
    EXPECT_EQ(single[0], 5);

    CNumericVector copy(a);
    copy[0] = 100;
    EXPECT_EQ(a[0], 1); // a copy owns its own values

    CNumericVector shorter(2), longer(5);
    EXPECT_EQ(shorter.CopyValues(a), 2);
    EXPECT_EQ(shorter[1], 2);
    EXPECT_EQ(longer.CopyValues(a), 5);
    EXPECT_EQ(longer[2], 3);
    EXPECT_EQ(longer[3], kMissingValue); // beyond the other's size stays as it was
    CNumericVector none;
    EXPECT_EQ(none.CopyValues(a), 0);
    copy.Free();
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(NumericVector, RingOfRows)
{
    CNumericVector ring;
    ring.InitRing(4, 2);
    ASSERT_EQ(ring.GetRowCount(), 3);
    EXPECT_EQ(ring.GetCurrentRow(), 0);

    const CNumericVector five = values({1, 2, 3, 4, 5});
    const int expectedRows[] = {1, 2, 0, 1};
    for (int expected : expectedRows) {
        ring.PushRow(five, 2);
        EXPECT_EQ(ring.GetCurrentRow(), expected);
    }
    const double* row = ring.Row(1);
    EXPECT_EQ(row[0], 1);
    EXPECT_EQ(row[1], 2);
    EXPECT_EQ(row[2], kMissingValue);
    EXPECT_EQ(row[3], kMissingValue);
    EXPECT_EQ(ring.GetLastRowLength(), 2);

    ring.PushRow(five); // the whole vector, cut to the ring's width
    EXPECT_EQ(ring.GetLastRowLength(), 4);
    EXPECT_EQ(ring.RowBack(0)[3], 4);
    EXPECT_EQ(ring.RowBack(1)[2], kMissingValue);
    ring.PushRow(five, 9); // k above the vector's size copies the vector's size
    EXPECT_EQ(ring.GetLastRowLength(), 4);
    ring.PushRow(values({7}), -1);
    EXPECT_EQ(ring.GetLastRowLength(), 1);
    EXPECT_EQ(ring.RowBack(0)[1], kMissingValue);

    ring.ClearRing();
    EXPECT_EQ(ring.GetCurrentRow(), 0);
    EXPECT_EQ(ring.Row(2)[0], kMissingValue);

    CNumericVector empty;
    empty.InitRing(3, -1);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetRowCount(), 0);
    empty.PushRow(five); // nothing to fill, and nothing written out of bounds
    EXPECT_EQ(empty.GetLastRowLength(), 0);
}

TEST(NumericVector, VariantToDouble)
{
    using namespace foundation;
    const std::int16_t vTrue = -1;
    const std::int32_t i32 = -70000;
    const float f = 1.5f;
    const double d = 38000.25;
    const std::uint8_t byte = 200;
    const void* ref = &d;
    const char* text = "12";
    EXPECT_EQ(VariantToDouble(kVariantBool, &vTrue), -1);
    EXPECT_EQ(VariantToDouble(kVariantInt32, &i32), -70000);
    EXPECT_EQ(VariantToDouble(kVariantInt, &i32), -70000);
    EXPECT_EQ(VariantToDouble(kVariantFloat, &f), 1.5);
    EXPECT_EQ(VariantToDouble(kVariantDate, &d), 38000.25);
    EXPECT_EQ(VariantToDouble(kVariantUInt8, &byte), 200);
    EXPECT_EQ(VariantToDouble(kVariantDouble | kVariantByRef, &ref), 38000.25);
    EXPECT_EQ(VariantToDouble(kVariantText, &text), kMissingValue);
    EXPECT_EQ(VariantToDouble(kVariantNull, nullptr), kMissingValue);
    EXPECT_EQ(VariantToDouble(kVariantCurrency, &d), kMissingValue);
    EXPECT_EQ(VariantToDouble(kVariantDouble, nullptr), kMissingValue);
}

class NumericMatrixDates : public ::testing::Test {
protected:
    // Rows dated 10, 20, 30 (days), with a second column.
    void SetUp() override
    {
        ASSERT_TRUE(m_m.Allocate(3, 2));
        for (int i = 0; i < 3; ++i) {
            m_m.At(i, 0) = 10.0 * (i + 1);
            m_m.At(i, 1) = i;
        }
    }
    CNumericMatrix m_m;
};

TEST_F(NumericMatrixDates, FindAndCount)
{
    struct Case {
        double date;
        int forwards, backwards;
    };
    const Case cases[] = {{5, 0, 0}, {10, 0, 0}, {15, 1, 0}, {20, 1, 1}, {25, 2, 1}, {30, 2, 2}, {35, 3, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(m_m.FindRowByDate(DateTime(c.date), false), c.forwards) << c.date;
        EXPECT_EQ(m_m.FindRowByDate(DateTime(c.date), true), c.backwards) << c.date;
    }
    EXPECT_EQ(m_m.CountRowsInDateRange(DateTime(12), DateTime(18)), 0); // between two rows
    EXPECT_EQ(m_m.CountRowsInDateRange(DateTime(10), DateTime(30)), 3);
    EXPECT_EQ(m_m.CountRowsInDateRange(DateTime(11), DateTime(100)), 2);
    EXPECT_EQ(m_m.CountRowsInDateRange(DateTime(31), DateTime(100)), 0);
    EXPECT_EQ(m_m.CountRowsInDateRange(DateTime(0.5), DateTime(10)), 1);

    EXPECT_EQ(m_m.GetRowDate(1), DateTime(20.0));
    EXPECT_FALSE(m_m.GetRowDate(3).IsValid());
    EXPECT_FALSE(m_m.GetRowDate(-1).IsValid());
    m_m.At(1, 0) = kMissingValue;
    EXPECT_FALSE(m_m.GetRowDate(1).IsValid());

    CNumericMatrix empty;
    EXPECT_EQ(empty.FindRowByDate(DateTime(1), false), 0);
    EXPECT_EQ(empty.FindRowByDate(DateTime(1), true), -1);
    EXPECT_EQ(empty.CountRowsInDateRange(DateTime(0), DateTime(9)), 0);
}

TEST(NumericMatrix, AllocateClearAndLoad)
{
    CNumericMatrix m;
    EXPECT_FALSE(m.Allocate(0, 3));
    EXPECT_FALSE(m.Allocate(3, -1));
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_FALSE(m.Allocate(1 << 30, 1 << 30)); // far more than memory: refused, not thrown
    EXPECT_TRUE(m.IsEmpty());

    ASSERT_TRUE(m.Allocate(2, 3));
    m.SetCursor(1);
    m.At(1, 2) = 7;
    ASSERT_TRUE(m.Allocate(2, 3));
    EXPECT_EQ(m.GetCursor(), 0);
    EXPECT_EQ(m.At(1, 2), kMissingValue);
    m.At(0, 0) = 1;
    m.Clear();
    EXPECT_EQ(m.At(0, 0), kMissingValue);

    // Elements arrive addressed (column, row); one that cannot be read stays missing.
    const bool loaded = m.LoadFromSafeArray(2, 3, [](int column, int row, double& value) {
        if (column == 1 && row == 2)
            return false;
        value = row * 10 + column;
        return true;
    });
    EXPECT_FALSE(loaded);
    ASSERT_EQ(m.GetRows(), 3);
    ASSERT_EQ(m.GetColumns(), 2);
    EXPECT_EQ(m.At(2, 0), 20);
    EXPECT_EQ(m.At(1, 1), 11);
    EXPECT_EQ(m.At(2, 1), kMissingValue);
    EXPECT_TRUE(m.LoadFromSafeArray(1, 1, [](int, int, double& v) { return v = 4, true; }));
    EXPECT_FALSE(m.LoadFromSafeArray(1, 0, [](int, int, double&) { return true; }));
    EXPECT_TRUE(m.IsEmpty());

    m.Allocate(1, 1);
    m.Free();
    EXPECT_EQ(m.GetRows(), 0);
    EXPECT_EQ(m.GetColumns(), 0);
    EXPECT_EQ(m.Data(), nullptr);
}
