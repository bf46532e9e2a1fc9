/*
 * Converts tones to luminance Y, compares them as (lighter + 5) / (darker + 5), and finds a
 * partner tone by solving that formula for the missing Y and converting back to L*. The plain
 * searches report failure as -1, which the Unsafe variants replace with the end of the tone range.
 */
#include "ui/theme/contrast.h"

#include <algorithm>
#include <cmath>

#include "ui/theme/color_math.h"

namespace quendrel {

namespace {

double ratioOfYs(double y1, double y2) {
    const double lighter = y1 > y2 ? y1 : y2;
    const double darker = lighter == y2 ? y1 : y2;
    return (lighter + 5.0) / (darker + 5.0);
}

}  // namespace

double contrastRatioOfTones(double toneA, double toneB) {
    toneA = std::clamp(toneA, 0.0, 100.0);
    toneB = std::clamp(toneB, 0.0, 100.0);
    return ratioOfYs(yFromLstar(toneA), yFromLstar(toneB));
}

// The 0.4 nudges keep the rounded sRGB colour on the safe side of the requested ratio.
double lighterTone(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0) {
        return -1.0;
    }
    const double darkY = yFromLstar(tone);
    // The ratio formula solved for the lighter side: tone 0 has Y 0, so ratio 4.5 needs Y = 4.5 *
    // 5 - 5 = 17.5.
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    if (realContrast < ratio && std::abs(realContrast - ratio) > 0.04) {
        return -1.0;
    }
    const double result = lstarFromY(lightY) + 0.4;
    // An unreachable ratio asks for a Y above 100, which shows up here as a tone above 100.
    return result < 0 || result > 100 ? -1.0 : result;
}

double darkerTone(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0) {
        return -1.0;
    }
    const double lightY = yFromLstar(tone);
    const double darkY = ((lightY + 5.0) / ratio) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    if (realContrast < ratio && std::abs(realContrast - ratio) > 0.04) {
        return -1.0;
    }
    // Too high a ratio makes darkY negative, so the tone falls below 0 and is rejected.
    const double result = lstarFromY(darkY) - 0.4;
    return result < 0 || result > 100 ? -1.0 : result;
}

double lighterToneUnsafe(double tone, double ratio) {
    const double safe = lighterTone(tone, ratio);
    return safe < 0.0 ? 100.0 : safe;
}

double darkerToneUnsafe(double tone, double ratio) {
    const double safe = darkerTone(tone, ratio);
    return safe < 0.0 ? 0.0 : safe;
}

}  // namespace quendrel
