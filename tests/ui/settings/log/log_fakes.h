/*
 * Stands in for the device-information and display services with values set by a test. Each
 * reading raises the counter and returns a copy of the current answer, so a test can change it
 * between readings; until one is set, readings give an empty optional.
 */
#pragma once

#include <optional>

#include "core/platform/device_information.h"
#include "core/platform/display_service.h"

namespace quendrel::testing {

// Answers every reading with what the test put in, counting the readings.
struct FakeDeviceInformation : DeviceInformation {
    std::optional<DeviceInformationFields> answer;
    int reads = 0;
    QCoro::Task<std::optional<DeviceInformationFields>> readDeviceInformation() override {
        ++reads;
        std::optional<DeviceInformationFields> fields = answer;
        co_return fields;
    }
};

struct FakeDisplayService : DisplayService {
    std::optional<QList<DisplayInfo>> answer;
    int reads = 0;
    QCoro::Task<std::optional<QList<DisplayInfo>>> readDisplays() override {
        ++reads;
        std::optional<QList<DisplayInfo>> displays = answer;
        co_return displays;
    }
};

// The name counts from one, so id 0 gives "HDMI-1". The visible area starts 32 below the top,
// which leaves 1080 - 32 = 1048 of height.
inline DisplayInfo sampleDisplay(int id = 0) {
    return DisplayInfo{.id = id,
                       .name = QStringLiteral("HDMI-%1").arg(id + 1),
                       .size = QSizeF(1920, 1080),
                       .visiblePosition = QPointF(0, 32),
                       .visibleSize = QSizeF(1920, 1048),
                       .scaleFactor = 1.5};
}

}  // namespace quendrel::testing
