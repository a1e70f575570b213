/*
 * Checks that CStringTokenizer skips the empty runs around leading, doubled and trailing
 * separators, and that empty text yields no token at all.
 */
#include "feeds/prophet/StringTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(StringTokenizer, YieldsOnlyTheNonEmptyRunsInOrder)
{
    CStringTokenizer tokens(",a,,b,c,", ',');
    std::vector<std::string> seen;
    while (auto token = tokens.Next())
        seen.push_back(*token);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
    CStringTokenizer empty("", ',');
    EXPECT_FALSE(empty.Next().has_value());
}
