/*
 * Compares each listed foundation::jet constant with its engine number, written out as a literal,
 * in one pass over a table of pairs.
 */
#include "foundation/dao/DaoException.h"

#include <gtest/gtest.h>

#include <utility>

// The numbers are those of the Jet engine: messages show them and callers compare them, so the
// names must keep them.
TEST(JetNumbers, KeepTheEngineNumbers)
{
    namespace jet = foundation::jet;
    // The constant comes first and the expected number second. The numbers are repeated here on
    // purpose of the check: a constant edited in the header no longer matches its pair. A new
    // constant is covered only once it has a pair of its own.
    const std::pair<long, long> cases[] = {
        {jet::kOutOfMemory, 2446},        {jet::kTableInUse, 3009},
        {jet::kTableExists, 3010},        {jet::kObjectNotFound, 3011},
        {jet::kNoCurrentRecord, 3021},    {jet::kDuplicateValue, 3022},
        {jet::kFileNotFound, 3024},       {jet::kDiskFull, 3026},
        {jet::kReadOnlyDatabase, 3027},   {jet::kNoPermission, 3033},
        {jet::kDiskError, 3043},          {jet::kFileInUse, 3045},
        {jet::kCouldNotSaveLocked, 3046}, {jet::kNotADatabase, 3049},
        {jet::kFileReadOnly, 3051},       {jet::kTooFewParameters, 3061},
        {jet::kNoDestinationField, 3066}, {jet::kUndefinedFunction, 3085},
        {jet::kInvalidName, 3125},        {jet::kSyntaxError, 3138},
        {jet::kFieldTooSmall, 3163},      {jet::kRecordDeleted, 3167},
        {jet::kLockedBySession, 3188},    {jet::kTooManyFields, 3190},
        {jet::kDuplicateField, 3191},     {jet::kDataChanged, 3197},
        {jet::kDatabaseExists, 3204},     {jet::kLocked, 3218},
        {jet::kUpdateNotAllowed, 3219},   {jet::kNotCapable, 3251},
        {jet::kInvalidFieldType, 3259},   {jet::kItemNotFound, 3265},
        {jet::kFieldInIndex, 3280},       {jet::kNullNotAllowed, 3314},
        {jet::kValidationFailed, 3317},   {jet::kIndexExists, 3375},
        {jet::kTypeMismatch, 3464},       {jet::kReadLocked, 3624},
    };
    // A mismatch does not end the loop, so swapping 3218 and 3219 would report both constants in
    // one run.
    for (const auto& [named, number] : cases)
        EXPECT_EQ(named, number);
}
