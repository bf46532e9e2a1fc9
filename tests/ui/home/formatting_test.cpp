/*
 * Checks the text and layout helpers of the home pages at the values where their results change.
 */
#include <gtest/gtest.h>

#include "support/file_size_cases.h"
#include "ui/common/formatting.h"

namespace quendrel {
namespace {

TEST(Formatting, FileSizes) {
    for (const auto& c : testing::fileSizeCases) {
        EXPECT_EQ(formatFileSize(c.bytes), c.text) << c.bytes;
    }
}

TEST(Formatting, BadgeDeviceNamesAndBreakpoint) {
    // Zero gives an empty text, 99 is the last number written out, and from 100 on the text stays
    // 99+.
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
    // The limit itself belongs to the wide layout: 699.9 is mobile, 700 is not.
    EXPECT_TRUE(isMobileLayout(699.9));
    EXPECT_FALSE(isMobileLayout(700));
}

}  // namespace
}  // namespace quendrel
