/*
 * Checks how DbValue compares, converts, copies and moves. A value is a kind with a number or a
 * text, and equality looks at all of it, so leftovers from an earlier content would make equal
 * values differ. Conversions never throw in these cases: what cannot be read becomes zero, false
 * or an invalid date.
 */
#include "foundation/dao/DbValue.h"

#include <gtest/gtest.h>

using foundation::DateTime;
using foundation::DbValue;

// Record sets decide which columns to write by this equality: kind and value must both match.
TEST(DbValue, EqualityNeedsKindAndValue)
{
    // The width of the C++ integer does not matter, since both give the same kind; the double 1.0
    // below is another kind.
    EXPECT_EQ(DbValue(1), DbValue(1LL));
    EXPECT_NE(DbValue(1), DbValue(1.0));
    EXPECT_NE(DbValue(1.0), DbValue::Date(1.0));
    // A value never set differs from an explicit null.
    EXPECT_NE(DbValue(), DbValue::Null());
    EXPECT_NE(DbValue(""), DbValue::Null());
    EXPECT_EQ(DbValue(true), DbValue(true));
    EXPECT_NE(DbValue(true), DbValue(1));
    EXPECT_EQ(DbValue(std::string("a")), DbValue("a"));
    EXPECT_NE(DbValue("a"), DbValue::Binary("a"));
}

TEST(DbValue, LenientConversionsWithoutLocale)
{
    EXPECT_EQ(DbValue("2.5").AsDouble(), 2.5);
    EXPECT_EQ(DbValue(" 3 ").AsInt(), 3);
    EXPECT_EQ(DbValue("x").AsDouble(), 0.0);
    EXPECT_EQ(DbValue(2.5).AsText(), "2.5");
    // An out-of-range number gives 0, not the nearest integer.
    EXPECT_EQ(DbValue(1e300).AsInt(), 0) << "out of range";
    EXPECT_EQ(DbValue(-7).AsText(), "-7");
    EXPECT_TRUE(DbValue(-1).AsBool());
    EXPECT_FALSE(DbValue::Null().AsBool());
    EXPECT_FALSE(DbValue().AsDate().IsValid());
    EXPECT_EQ(DbValue(DateTime(2004, 1, 5)).AsDate(), DateTime(2004, 1, 5));
    EXPECT_TRUE(DbValue(DateTime::Null()).IsNull());

    DbValue v("text");
    // The setter must change the kind and drop the old text too, or the comparison below fails.
    v.SetDouble(1.5);
    EXPECT_EQ(v.TextRef(), "") << "no text left behind";
    EXPECT_EQ(v, DbValue(1.5));
}

// The record sets copy a value per column per row; a copy keeps kind, number and text, and a
// number copied over a text leaves no text behind (it would make two equal numbers differ).
TEST(DbValue, CopiesAndMovesCarryKindNumberAndText)
{
    // Covers the kinds along with an empty and a long text.
    const DbValue values[] = {DbValue(),
                              DbValue::Null(),
                              DbValue(true),
                              DbValue(-7),
                              DbValue(2.5),
                              DbValue::Date(36526.5),
                              DbValue("some text"),
                              DbValue::Binary("\x01\x02"),
                              DbValue(""),
                              DbValue(std::string(100, 'x'))};
    for (const DbValue& original : values) {
        DbValue copied(original);
        EXPECT_EQ(copied, original);
        EXPECT_EQ(copied.TextRef(), original.TextRef());
        // Starts out holding text, so that anything the assignment leaves behind shows.
        DbValue assigned("earlier text");
        assigned = original;
        EXPECT_EQ(assigned, original);
        EXPECT_EQ(assigned.TextRef(), original.TextRef());
        // A separate copy is moved from, because the original is still needed for comparison.
        DbValue source(original);
        DbValue moved(std::move(source));
        EXPECT_EQ(moved, original);
        DbValue moveAssigned("earlier text");
        DbValue again(original);
        moveAssigned = std::move(again);
        EXPECT_EQ(moveAssigned, original);
        EXPECT_EQ(moveAssigned.TextRef(), original.TextRef());
    }
    DbValue self("kept");
    const DbValue& alias = self;
    // Assigning a value to itself must not clear the text before it is read.
    self = alias;
    EXPECT_EQ(self, DbValue("kept"));
}
