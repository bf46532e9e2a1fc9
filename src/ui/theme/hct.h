#pragma once

#include <cstdint>

namespace quendrel {

// A colour as hue and chroma from CAM16 (default viewing conditions: D65, 200/pi * Y(50) / 100
// cd/m2 adapting luminance, mid-grey background, average surround) plus L* as tone. Always holds
// a displayable sRGB colour: asking for more chroma than exists at a hue and tone yields the
// most colourful sRGB colour there, with hue and tone kept.
class Hct {
public:
    static Hct fromHct(double hue, double chroma, double tone);
    static Hct fromArgb(std::uint32_t argb);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    std::uint32_t toArgb() const { return m_argb; }

    // The sRGB colour closest to the request, with hue and tone kept exactly where possible.
    static std::uint32_t solveToArgb(double hue, double chroma, double tone);

private:
    explicit Hct(std::uint32_t argb);

    double m_hue = 0;
    double m_chroma = 0;
    double m_tone = 0;
    std::uint32_t m_argb = 0xFF000000u;
};

}  // namespace quendrel
