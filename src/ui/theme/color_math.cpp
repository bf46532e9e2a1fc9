/*
 * Converts colours between 8-bit sRGB components, linear light, XYZ, Y and L*. Decoding runs from
 * components through linearized() to a weighted Y, then through labF() to L*. Encoding runs back
 * through labInvf() and delinearized(), where results are rounded and clamped. The functions keep
 * no state.
 */
#include "ui/theme/color_math.h"

#include <algorithm>
#include <cmath>

namespace quendrel {

namespace {

// With these two constants the curve's pieces meet: at t = 216/24389 the straight one gives (8 +
// 16) / 116 = 6/29, which is also the cube root.
constexpr double kLabEpsilon = 216.0 / 24389.0;
constexpr double kLabKappa = 24389.0 / 27.0;

double labF(double t) {
    if (t > kLabEpsilon) {
        return std::pow(t, 1.0 / 3.0);
    }
    return (kLabKappa * t + 16) / 116;
}

double labInvf(double ft) {
    const double ft3 = ft * ft * ft;
    if (ft3 > kLabEpsilon) {
        return ft3;
    }
    return (116 * ft - 16) / kLabKappa;
}

}  // namespace

// Differs from std::round on negative halves: -2.5 gives -2, not -3.
double roundHalfUp(double value) {
    const double down = std::floor(value);
    return value - down >= 0.5 ? down + 1.0 : down;
}

double linearized(int rgbComponent) {
    const double normalized = rgbComponent / 255.0;
    if (normalized <= 0.040449936) {
        return normalized / 12.92 * 100.0;
    }
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

// Negative input takes the straight branch, so pow() never sees a negative base; the clamp then
// brings out-of-range colours to 0 or 255.
int delinearized(double linearComponent) {
    const double normalized = linearComponent / 100.0;
    double encoded = 0.0;
    if (normalized <= 0.0031308) {
        encoded = normalized * 12.92;
    } else {
        encoded = 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    }
    return std::clamp(int(roundHalfUp(encoded * 255.0)), 0, 255);
}

double yFromLstar(double lstar) {
    return 100.0 * labInvf((lstar + 16.0) / 116.0);
}

double lstarFromY(double y) {
    return labF(y / 100.0) * 116.0 - 16.0;
}

// The weights add up to 1, so white has Y 100 and L* 116 - 16 = 100.
double lstarFromArgb(std::uint32_t argb) {
    const double y = 0.2126 * linearized(redOf(argb)) + 0.7152 * linearized(greenOf(argb)) +
                     0.0722 * linearized(blueOf(argb));
    return 116.0 * labF(y / 100.0) - 16.0;
}

std::uint32_t argbFromLstar(double lstar) {
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

std::uint32_t argbFromRgb(int red, int green, int blue) {
    return 0xFF000000u | std::uint32_t(red & 0xFF) << 16 | std::uint32_t(green & 0xFF) << 8 |
           std::uint32_t(blue & 0xFF);
}

std::uint32_t argbFromLinrgb(const double linrgb[3]) {
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

std::uint32_t argbFromXyz(double x, double y, double z) {
    const double r = 3.2413774792388685 * x + -1.5376652402851851 * y + -0.49885366846268053 * z;
    const double g = -0.9691452513005321 * x + 1.8758853451067872 * y + 0.04156585616912061 * z;
    const double b = 0.05562093689691305 * x + -0.20395524564742123 * y + 1.0571799111220335 * z;
    return argbFromRgb(delinearized(r), delinearized(g), delinearized(b));
}

// fmod keeps the sign of its input, hence the correction: -30 becomes 330, and 750 becomes 30.
double sanitizeDegrees(double degrees) {
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) {
        degrees += 360.0;
    }
    return degrees;
}

}  // namespace quendrel
