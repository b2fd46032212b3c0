#include <gtest/gtest.h>

#include "pipeline/job_host.h"
#include "tests/jobs/job_test_bed.h"

namespace velmora {
namespace {

TEST(JobHostCommandScope, EndsTheMarkWhenItGoesOutOfScope) {
    test::JobTestBed bed;
    int idle = 0;
    bed.host.onIdle = [&idle] { ++idle; };
    {
        const CommandScope busy(bed.host);
        ASSERT_TRUE(busy.Active());
        EXPECT_TRUE(bed.host.Busy());
    }
    EXPECT_FALSE(bed.host.Busy());
    EXPECT_EQ(idle, 1);
}

TEST(JobHostCommandScope, ReleaseHandsTheMarkOn) {
    test::JobTestBed bed;
    int idle = 0;
    bed.host.onIdle = [&idle] { ++idle; };
    {
        CommandScope busy(bed.host);
        ASSERT_TRUE(busy);
        busy.Release();
        EXPECT_FALSE(busy.Active());
    }
    EXPECT_TRUE(bed.host.Busy());  // the new holder has not ended it yet
    EXPECT_EQ(idle, 0);
    bed.host.EndCommand();
    EXPECT_FALSE(bed.host.Busy());
    EXPECT_EQ(idle, 1);
}

// A scope that did not get the mark must not end the mark another command holds.
TEST(JobHostCommandScope, RefusedOrEmptyScopeEndsNothing) {
    test::JobTestBed bed;
    int idle = 0;
    bed.host.onIdle = [&idle] { ++idle; };
    {
        const CommandScope outer(bed.host);
        ASSERT_TRUE(outer);
        {
            const CommandScope refused(bed.host);
            EXPECT_FALSE(refused.Active());
            const CommandScope held;  // a caller running under the outer command's mark
            EXPECT_FALSE(held.Active());
        }
        EXPECT_TRUE(bed.host.Busy());
        EXPECT_EQ(idle, 0);
    }
    EXPECT_EQ(idle, 1);

    bed.host.BeginShutdown();
    {
        const CommandScope closing(bed.host);
        EXPECT_FALSE(closing.Active());
    }
    EXPECT_EQ(idle, 1);
}

}  // namespace
}  // namespace velmora
