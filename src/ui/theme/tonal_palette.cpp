/*
 * Gives the colour of one fixed hue and chroma at a requested tone, solved afresh through Hct on
 * each call.
 */
#include "ui/theme/tonal_palette.h"

#include "ui/theme/color_math.h"
#include "ui/theme/hct.h"

namespace quendrel {

namespace {

bool isYellowHue(double hue) {
    return hue >= 105 && hue < 125;
}

}  // namespace

TonalPalette::TonalPalette(double hue, double chroma) : m_hue(hue), m_chroma(chroma) {}

std::uint32_t TonalPalette::argbAt(double tone) const {
    // Yellows at tone 99 come out greenish; the midpoint of 98 and 100 looks right.
    if (tone == 99 && isYellowHue(m_hue)) {
        // Neither 98 nor 100 meets the condition above, so the recursion goes one level deep.
        const std::uint32_t a = argbAt(98);
        const std::uint32_t b = argbAt(100);
        // Averages each channel separately: 250 and 255 give 252.5, which rounds up to 253.
        return argbFromRgb(int(roundHalfUp((redOf(a) + redOf(b)) / 2.0)),
                           int(roundHalfUp((greenOf(a) + greenOf(b)) / 2.0)),
                           int(roundHalfUp((blueOf(a) + blueOf(b)) / 2.0)));
    }
    return Hct::solveToArgb(m_hue, m_chroma, tone);
}

}  // namespace quendrel
