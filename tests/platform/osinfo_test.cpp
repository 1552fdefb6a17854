#include "platform/osinfo.h"

#include <gtest/gtest.h>

TEST(OsInfo, LinuxReportsACurrentMultiUserSystemUnlessOverridden)
{
    EXPECT_GE(GetOsVersion(), 400);
    EXPECT_EQ(GetOsPlatform(), 2);
    platform::SetOsVersionOverride(351);
    platform::SetOsPlatformOverride(1);
    EXPECT_EQ(GetOsVersion(), 351);
    EXPECT_EQ(GetOsPlatform(), 1);
    platform::SetOsVersionOverride(-1);
    platform::SetOsPlatformOverride(-1);
    EXPECT_GE(GetOsVersion(), 400);
    EXPECT_FALSE(platform::KernelRelease().empty());
}
