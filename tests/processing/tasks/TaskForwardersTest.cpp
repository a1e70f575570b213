#include "processing/tasks/TaskForwarders.h"

#include <gtest/gtest.h>

// Without a task manager every task is told to stop, but work that runs without a task (handle 0,
// the repair while the managers are stopped) never is.
TEST(TaskForwarders, DetachedTheyStopTasksButNeverWorkWithoutOne)
{
    processing::TaskForwarders forwarders;
    EXPECT_FALSE(forwarders.IsTaskStopRequested(0));
    EXPECT_FALSE(forwarders.ShouldTaskStop(0, true));
    EXPECT_TRUE(forwarders.IsTaskStopRequested(7));
    EXPECT_TRUE(forwarders.ShouldTaskStop(7, false));
}
