#pragma once

#include <cstdint>

namespace quendrel {

// sRGB, XYZ and L* conversions shared by the HCT code and the contrast rules. Linear RGB and Y
// are on a 0..100 scale, L* on 0..100, components on 0..255.

// Rounds halves upwards, so that results agree with the reference colour tables to the bit.
double roundHalfUp(double value);

double linearized(int rgbComponent);
int delinearized(double linearComponent);

double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(std::uint32_t argb);
std::uint32_t argbFromLstar(double lstar);
std::uint32_t argbFromRgb(int red, int green, int blue);
std::uint32_t argbFromLinrgb(const double linrgb[3]);
std::uint32_t argbFromXyz(double x, double y, double z);

inline int redOf(std::uint32_t argb) {
    return int((argb >> 16) & 0xFF);
}
inline int greenOf(std::uint32_t argb) {
    return int((argb >> 8) & 0xFF);
}
inline int blueOf(std::uint32_t argb) {
    return int(argb & 0xFF);
}

double sanitizeDegrees(double degrees);

}  // namespace quendrel
