#pragma once

namespace quendrel {

// Contrast ratios between tones (L*), on the 1..21 scale of WCAG relative luminance.

double contrastRatioOfTones(double toneA, double toneB);

// The tone lighter (darker) than `tone` that reaches `ratio`, or -1 when none in 0..100 does.
double lighterTone(double tone, double ratio);
double darkerTone(double tone, double ratio);

// As above, but 100 (0) when the ratio cannot be reached.
double lighterToneUnsafe(double tone, double ratio);
double darkerToneUnsafe(double tone, double ratio);

}  // namespace quendrel
