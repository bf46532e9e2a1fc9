#include <gtest/gtest.h>

#include "common/formatting.h"

namespace quendrel {
namespace {

TEST(Formatting, FileSizes) {
    struct Case {
        qint64 bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1536, "2 KB"},
        {1048575, "1024 KB"},
        {1048576, "1.0 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.0 GB"},
        {5368709120, "5.0 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatFileSize(c.bytes), c.text) << c.bytes;
}

TEST(Formatting, BadgeDeviceNamesAndBreakpoint) {
    EXPECT_EQ(countBadgeText(0), "");
    EXPECT_EQ(countBadgeText(99), "99");
    EXPECT_EQ(countBadgeText(100), "99+");
    EXPECT_EQ(countBadgeText(250), "99+");
    EXPECT_EQ(deviceTypeName(DeviceType::thisDevice), "This Device");
    EXPECT_EQ(deviceTypeName(DeviceType::linux), "Linux");
    EXPECT_EQ(appIconAsset(1), "assets/img/app_icon-256.png");
    EXPECT_EQ(appIconAsset(2), "assets/img/app_icon-512.png");
    EXPECT_EQ(appIconAsset(2.01), "assets/img/app_icon-1024..png");
    EXPECT_EQ(appIconAsset(2.5), "assets/img/app_icon-1024..png");
    EXPECT_TRUE(isMobileLayout(699.9));
    EXPECT_FALSE(isMobileLayout(700));
}

}  // namespace
}  // namespace quendrel
