#include "foundation/WriteRefusal.h"

#include "foundation/dao/DaoException.h"
#include "platform/SqliteError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace jet = foundation::jet;

// Every code the refusals know, with its reason and whether waiting mends it; the lock codes name
// another program's hold and pass, the others stay.
struct RefusalCase {
    long code;
    int engineCode;
    const char* reason;
    bool passing;
};

TEST(WriteRefusal, EachCodeHasItsReasonAndOnlyTheLocksPass)
{
    const std::string inUse = "the portfolio is in use by another program";
    const std::string readOnly = "the portfolio file cannot be written";
    const RefusalCase cases[] = {
        {jet::kLocked, 0, inUse.c_str(), true},
        {jet::kReadLocked, 0, inUse.c_str(), true},
        {jet::kLockedBySession, 0, inUse.c_str(), true},
        {jet::kCouldNotSaveLocked, 0, inUse.c_str(), true},
        {jet::kFileInUse, 0, inUse.c_str(), true},
        {jet::kTableInUse, 0, inUse.c_str(), true},
        // The program's own writers past the patience: a lock too, but no other program's.
        {jet::kLocked, platform::kSqliteBusyOwnWriters, "the portfolio is busy with other work of this program", true},
        {jet::kDiskFull, 0, "the disk is full", false},
        {jet::kReadOnlyDatabase, 0, readOnly.c_str(), false},
        {jet::kFileReadOnly, 0, readOnly.c_str(), false},
        {jet::kNoPermission, 0, readOnly.c_str(), false},
        // A fault of the program has no reason a user could act on.
        {jet::kItemNotFound, 0, "", false},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.code);
        foundation::NoteDatabaseFailure(c.code, c.engineCode);
        EXPECT_EQ(foundation::TakeNotedWriteRefusal(), c.reason);
        EXPECT_EQ(foundation::TakeNotedWriteRefusal(), "") << "taking the note empties it";
        EXPECT_EQ(foundation::IsPassingRefusalCode(c.code), c.passing);
    }
}

} // namespace
