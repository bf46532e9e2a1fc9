#include "tonal_palette.h"

#include "color_math.h"
#include "hct.h"

namespace quendrel {

namespace {

bool isYellowHue(double hue) {
    return hue >= 105 && hue < 125;
}

}  // namespace

TonalPalette::TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}

std::uint32_t TonalPalette::argbAt(double tone) const {
    // Yellows at tone 99 come out greenish; the midpoint of 98 and 100 looks right.
    if (tone == 99 && isYellowHue(hue_)) {
        const std::uint32_t a = argbAt(98);
        const std::uint32_t b = argbAt(100);
        return argbFromRgb(int(roundHalfUp((redOf(a) + redOf(b)) / 2.0)),
                           int(roundHalfUp((greenOf(a) + greenOf(b)) / 2.0)),
                           int(roundHalfUp((blueOf(a) + blueOf(b)) / 2.0)));
    }
    return Hct::solveToArgb(hue_, chroma_, tone);
}

}  // namespace quendrel
