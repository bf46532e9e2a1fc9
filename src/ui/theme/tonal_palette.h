#pragma once

#include <cstdint>

namespace quendrel {

// All tones of one hue at one chroma: tone 0 is black, 100 white, and in between the colour of
// that hue and tone with the chroma, or as much of it as sRGB allows.
class TonalPalette {
public:
    TonalPalette(double hue, double chroma);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }

    std::uint32_t argbAt(double tone) const;

private:
    double m_hue;
    double m_chroma;
};

}  // namespace quendrel
