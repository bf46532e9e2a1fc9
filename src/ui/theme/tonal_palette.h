#pragma once

#include <cstdint>

namespace quendrel {

// All tones of one hue at one chroma: tone 0 is black, 100 white, and in between the colour of
// that hue and tone with the chroma, or as much of it as sRGB allows.
class TonalPalette {
public:
    TonalPalette(double hue, double chroma);

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }

    std::uint32_t argbAt(double tone) const;

private:
    double hue_;
    double chroma_;
};

}  // namespace quendrel
