/*
 * Converts between packed sRGB and hue, chroma and tone, with hue and chroma from CAM16 and tone
 * from L*. Building an Hct measures a colour through camHueChroma and lstarFromArgb. The other
 * direction, solveToArgb, first tries findResultByJ and, when that finds the request out of gamut,
 * falls back to bisectToLimit. fromHct then measures the solved colour, so an Hct describes the
 * colour it holds rather than the one requested. Both directions must agree on the viewing
 * conditions, which are computed once but also baked into the solver's matrices.
 */
#include "ui/theme/hct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "ui/theme/color_math.h"

namespace quendrel {

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kPi = std::numbers::pi;

// Gives 0 for 0, so a channel without any signal stays at 0 after its sign is put back.
double signum(double x) {
    return x < 0 ? -1.0 : (x == 0 ? 0.0 : 1.0);
}

// Despite the parameter name, the vector acts as a column: each result is the dot product of one
// matrix row with it.
Vec3 multiply(const Vec3& row, const Mat3& m) {
    return {row[0] * m[0][0] + row[1] * m[0][1] + row[2] * m[0][2],
            row[0] * m[1][0] + row[1] * m[1][1] + row[2] * m[1][2],
            row[0] * m[2][0] + row[1] * m[2][1] + row[2] * m[2][2]};
}

double lerp(double start, double stop, double amount) {
    return (1.0 - amount) * start + amount * stop;
}

// Terms that depend on the viewing conditions alone, not on the colour being measured.
// makeDefaultViewingConditions fills them by position, so the field order must match its return
// statement.
struct ViewingConditions {
    double n, aw, nbb, ncb, c, nc, fl, fLRoot, z;
    Vec3 rgbD;
};

ViewingConditions makeDefaultViewingConditions() {
    const Vec3 white{95.047, 100.0, 108.883};
    const double adaptingLuminance = (200.0 / kPi) * yFromLstar(50.0) / 100.0;
    const double backgroundLstar = 50.0;
    const double surround = 2.0;

    const double rW = white[0] * 0.401288 + white[1] * 0.650173 + white[2] * -0.051461;
    const double gW = white[0] * -0.250268 + white[1] * 1.204414 + white[2] * 0.045854;
    const double bW = white[0] * -0.002079 + white[1] * 0.048952 + white[2] * 0.953127;
    // An average surround of 2.0 gives f = 0.8 + 0.2 = 1.0, which puts c at the upper end of its
    // first range, 0.69.
    const double f = 0.8 + surround / 10.0;
    const double c =
        f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    // d is the degree of adaptation to the white point. With an adapting luminance near 11.7 it
    // comes to about 0.85.
    double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    // Each factor blends between 1 (no adaptation, d = 0) and the gain that brings the white's
    // channel to 100 (d = 1).
    const Vec3 rgbD{d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d,
                    d * (100.0 / bW) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    const double n = yFromLstar(backgroundLstar) / white[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    const Vec3 factors{std::pow((fl * rgbD[0] * rW) / 100.0, 0.42),
                       std::pow((fl * rgbD[1] * gW) / 100.0, 0.42),
                       std::pow((fl * rgbD[2] * bW) / 100.0, 0.42)};
    const Vec3 rgbA{(400.0 * factors[0]) / (factors[0] + 27.13),
                    (400.0 * factors[1]) / (factors[1] + 27.13),
                    (400.0 * factors[2]) / (factors[2] + 27.13)};
    const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
    // nbb also fills ncb, and f fills nc.
    return {n, aw, nbb, nbb, c, f, fl, std::pow(fl, 0.25), z, rgbD};
}

// Built on first use and then shared; C++ makes the initialisation of a local static happen once
// even with several threads.
const ViewingConditions& viewingConditions() {
    static const ViewingConditions conditions = makeDefaultViewingConditions();
    return conditions;
}

// CAM16 hue (degrees) and chroma of an sRGB colour.
void camHueChroma(std::uint32_t argb, double& hue, double& chroma) {
    const ViewingConditions& vc = viewingConditions();
    const double redL = linearized(redOf(argb));
    const double greenL = linearized(greenOf(argb));
    const double blueL = linearized(blueOf(argb));
    // Linear sRGB to XYZ, followed below by XYZ to the CAM16 cone responses.
    const double x = 0.41233895 * redL + 0.35762064 * greenL + 0.18051042 * blueL;
    const double y = 0.2126 * redL + 0.7152 * greenL + 0.0722 * blueL;
    const double z = 0.01932141 * redL + 0.11916382 * greenL + 0.95034478 * blueL;

    const double rC = 0.401288 * x + 0.650173 * y - 0.051461 * z;
    const double gC = -0.250268 * x + 1.204414 * y + 0.045854 * z;
    const double bC = -0.002079 * x + 0.048952 * y + 0.953127 * z;
    const double rD = vc.rgbD[0] * rC;
    const double gD = vc.rgbD[1] * gC;
    const double bD = vc.rgbD[2] * bC;
    // A negative base with a fractional exponent would give NaN, so the power takes the magnitude
    // and signum restores the sign afterwards.
    const double rAF = std::pow((vc.fl * std::abs(rD)) / 100.0, 0.42);
    const double gAF = std::pow((vc.fl * std::abs(gD)) / 100.0, 0.42);
    const double bAF = std::pow((vc.fl * std::abs(bD)) / 100.0, 0.42);
    const double rA = (signum(rD) * 400.0 * rAF) / (rAF + 27.13);
    const double gA = (signum(gD) * 400.0 * gAF) / (gAF + 27.13);
    const double bA = (signum(bD) * 400.0 * bAF) / (bAF + 27.13);

    // a and b are the red-green and yellow-blue axes. Their angle is the hue and their length
    // feeds the chroma.
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
    hue = sanitizeDegrees((std::atan2(b, a) * 180.0) / kPi);

    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360 : hue;
    const double eHue = 0.25 * (std::cos((huePrime * kPi) / 180.0 + 2.0) + 3.8);
    const double p1 = (50000.0 / 13.0) * eHue * vc.nc * vc.ncb;
    // The 0.305 keeps the divisor above zero for black, where the adapted channels are all 0, so t
    // and the chroma come out as 0.
    const double t = (p1 * std::sqrt(a * a + b * b)) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    chroma = alpha * std::sqrt(j / 100.0);
}

// --- Solving hue, chroma and tone back to sRGB -------------------------------------------------
// Newton iteration on J finds the colour when it is inside the gamut; otherwise the answer is on
// the gamut surface, found by bisecting the plane of constant Y along the hue angle.

constexpr Mat3 kScaledDiscountFromLinrgb{{
    {0.001200833568784504, 0.002389694492170889, 0.0002795742885861124},
    {0.0005891086651375999, 0.0029785502573438758, 0.0003270666104008398},
    {0.00010146692491640572, 0.0005364214359186694, 0.0032979401770712076},
}};

// The inverse of the matrix above. Both already contain the rgbD factors and fl / 100 for the
// default viewing conditions, so changing makeDefaultViewingConditions means recomputing both.
constexpr Mat3 kLinrgbFromScaledDiscount{{
    {1373.2198709594231, -1100.4251190754821, -7.278681089101213},
    {-271.815969077903, 559.6580465940733, -32.46047482791194},
    {1.9622899599665666, -57.173814538844006, 308.7233197812385},
}};

// The weights add up to 1, so white, with each channel at 100, has Y = 100.
constexpr Vec3 kYFromLinrgb{0.2126, 0.7152, 0.0722};

// Linear-RGB values halfway between neighbouring 8-bit sRGB codes: bisection stops on these.
const std::array<double, 255>& criticalPlanes() {
    static const std::array<double, 255> planes = [] {
        std::array<double, 255> result{};
        for (int i = 0; i < 255; ++i) {
            // Entry i lies between codes i and i + 1, hence 255 entries for 256 codes. Entry 0 is
            // 0.5 / 255 / 12.92 * 100, about 0.015.
            const double normalized = (i + 0.5) / 255.0;
            result[i] = normalized <= 0.040449936
                            ? normalized / 12.92 * 100.0
                            : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
        }
        return result;
    }();
    return planes;
}

// fmod keeps the sign of its first argument, so the angle is first raised by four full turns:
// -pi/2 becomes 7.5 pi, then 1.5 pi. Angles below -8 pi would still come out negative.
double sanitizeRadians(double angle) {
    return std::fmod(angle + kPi * 8, kPi * 2);
}

// Maps linear 0..100 to the 0..255 code scale without rounding, because bisectToLimit needs the
// fraction to pick the planes around a point.
double trueDelinearized(double component) {
    const double normalized = component / 100.0;
    const double encoded = normalized <= 0.0031308
                               ? normalized * 12.92
                               : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return encoded * 255.0;
}

// The same response curve as in camHueChroma, but without rgbD and fl, which the scaled matrix has
// already applied.
double chromaticAdaptation(double component) {
    const double af = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

// The result is in radians from -pi to pi, so hues must be compared through areInCyclicOrder, not
// directly.
double hueOf(const Vec3& linrgb) {
    const Vec3 scaled = multiply(linrgb, kScaledDiscountFromLinrgb);
    const double rA = chromaticAdaptation(scaled[0]);
    const double gA = chromaticAdaptation(scaled[1]);
    const double bA = chromaticAdaptation(scaled[2]);
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

// True when turning upwards from a meets b before c, even across zero: for 350, 10 and 30 degrees
// the distances are 20 and 40. An arc with a equal to c has no width and contains nothing.
bool areInCyclicOrder(double a, double b, double c) {
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

// The point on the line through source and target whose given axis equals coordinate. The two must
// differ on that axis, or this divides by zero.
Vec3 setCoordinate(const Vec3& source, double coordinate, const Vec3& target, int axis) {
    const double t = (coordinate - source[axis]) / (target[axis] - source[axis]);
    return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
            source[2] + (target[2] - source[2]) * t};
}

bool isBounded(double x) {
    return 0.0 <= x && x <= 100.0;
}

// The n-th of the 12 edges of the RGB cube, cut by the plane of luminance y; {-1,-1,-1} when the
// plane misses that edge.
Vec3 nthVertex(double y, int n) {
    const double kR = kYFromLinrgb[0];
    const double kG = kYFromLinrgb[1];
    const double kB = kYFromLinrgb[2];
    // The pair runs through the four corners (0,0), (0,100), (100,0) and (100,100) as n counts up.
    // Edges 0 to 3 run along red, 4 to 7 along green and 8 to 11 along blue.
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    if (n < 4) {
        const double r = (y - coordA * kG - coordB * kB) / kR;
        return isBounded(r) ? Vec3{r, coordA, coordB} : Vec3{-1.0, -1.0, -1.0};
    }
    if (n < 8) {
        // For y = 50 and n = 4 this is 50 / 0.7152, about 69.9, so the plane cuts the edge at {0,
        // 69.9, 0}. Edge 0 would need red at about 235 and is missed.
        const double g = (y - coordB * kR - coordA * kB) / kG;
        return isBounded(g) ? Vec3{coordB, g, coordA} : Vec3{-1.0, -1.0, -1.0};
    }
    const double b = (y - coordA * kR - coordB * kG) / kB;
    return isBounded(b) ? Vec3{coordA, coordB, b} : Vec3{-1.0, -1.0, -1.0};
}

// The constant-Y plane cuts the cube in a polygon. This visits its corners and shrinks the arc
// from left to right around the target hue, leaving the polygon side on which that hue lies.
void bisectToSegment(double y, double targetHue, Vec3& left, Vec3& right) {
    left = {-1.0, -1.0, -1.0};
    right = left;
    double leftHue = 0.0;
    double rightHue = 0.0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const Vec3 mid = nthVertex(y, n);
        if (mid[0] < 0) {
            continue;
        }
        const double midHue = hueOf(mid);
        if (!initialized) {
            left = mid;
            right = mid;
            leftHue = midHue;
            rightHue = midHue;
            initialized = true;
            continue;
        }
        // After the first corner both ends have the same hue, so the cyclic test would reject
        // every other corner. uncut lets the second one through to split the full circle.
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
}

// Narrows the segment from bisectToSegment on red, green and blue in turn, until its ends lie
// between neighbouring critical planes on each axis.
Vec3 bisectToLimit(double y, double targetHue) {
    Vec3 left;
    Vec3 right;
    bisectToSegment(y, targetHue, left, right);
    double leftHue = hueOf(left);
    for (int axis = 0; axis < 3; ++axis) {
        // No distance to halve on this axis, and setCoordinate would divide by zero.
        if (left[axis] == right[axis]) {
            continue;
        }
        int lPlane = -1;
        int rPlane = 255;
        if (left[axis] < right[axis]) {
            // Picks the planes just outside the segment. Codes 10.2 and 20.7 give planes 9 and 21,
            // which sit at 9.5 and 21.5. The other branch mirrors this for a falling axis.
            lPlane = int(std::floor(trueDelinearized(left[axis]) - 0.5));
            rPlane = int(std::ceil(trueDelinearized(right[axis]) - 0.5));
        } else {
            lPlane = int(std::ceil(trueDelinearized(left[axis]) - 0.5));
            rPlane = int(std::floor(trueDelinearized(right[axis]) - 0.5));
        }
        // The widest span, from -1 to 255, is 256 planes, which eight halvings bring down to 1.
        for (int i = 0; i < 8; ++i) {
            if (std::abs(rPlane - lPlane) <= 1) {
                break;
            }
            // The ends are at least 2 apart here, so the middle lies strictly between them and
            // stays within the table's 0..254, even when they are -1 and 255.
            const int mPlane = int(std::floor((lPlane + rPlane) / 2.0));
            const Vec3 mid = setCoordinate(left, criticalPlanes()[mPlane], right, axis);
            const double midHue = hueOf(mid);
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    return {(left[0] + right[0]) / 2, (left[1] + right[1]) / 2, (left[2] + right[2]) / 2};
}

// Undoes chromaticAdaptation by solving it for the powered value and taking the root. The max
// keeps the base from going negative for magnitudes above 400, where pow would return NaN.
double inverseChromaticAdaptation(double adapted) {
    const double adaptedAbs = std::abs(adapted);
    const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// 0 when the colour is out of gamut.
std::uint32_t findResultByJ(double hueRadians, double chroma, double y) {
    const ViewingConditions& vc = viewingConditions();
    // A first guess for J from luminance: y = 100 starts at 110.
    double j = std::sqrt(y) * 11.0;
    // Undoes the factor that camHueChroma multiplies into alpha; it depends on the viewing
    // conditions only, so it stays outside the loop.
    const double tInnerCoeff = 1 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        // A zero chroma or J would otherwise lead to a division by zero.
        const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        // Finds how far to go along the hue direction so that a and b match both t and p2. It is
        // the formula for t in camHueChroma turned around.
        const double gamma =
            23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        // Solves the definitions of p2, a and b for the three adapted channels.
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 scaled{inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                          inverseChromaticAdaptation(bA)};
        const Vec3 linrgb = multiply(scaled, kLinrgbFromScaledDiscount);
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) {
            return 0;
        }
        // The luminance this J really produces, to be compared with the wanted y. The check below
        // also keeps the Newton step from dividing by zero.
        const double fnj =
            kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
        if (fnj <= 0) {
            return 0;
        }
        // The fifth round is accepted even if it is still further than 0.002 from y. The upper
        // gamut limit is tested only here, since an earlier J may overshoot, and it allows 0.01
        // for rounding.
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) {
                return 0;
            }
            return argbFromLinrgb(linrgb.data());
        }
        // Newton step, taking Y to grow roughly with the square of J.
        j = j - (fnj - y) * j / (2 * fnj);
    }
    return 0;
}

}  // namespace

Hct::Hct(std::uint32_t argb) : m_argb(argb) {
    camHueChroma(argb, m_hue, m_chroma);
    m_tone = lstarFromArgb(argb);
}

// The returned chroma can be lower than requested, and rounding to 8 bits can shift hue and tone
// slightly, because all three are measured from the solved colour.
Hct Hct::fromHct(double hue, double chroma, double tone) {
    return Hct(solveToArgb(hue, chroma, tone));
}

Hct Hct::fromArgb(std::uint32_t argb) {
    return Hct(argb);
}

std::uint32_t Hct::solveToArgb(double hue, double chroma, double tone) {
    // Without chroma the hue has no effect, and at either end of the tone range only black or
    // white remains, so a grey of that tone is the answer.
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999) {
        return argbFromLstar(tone);
    }
    const double hueRadians = sanitizeDegrees(hue) / 180 * kPi;
    const double y = yFromLstar(tone);
    const std::uint32_t exact = findResultByJ(hueRadians, chroma, y);
    if (exact != 0) {
        return exact;
    }
    // Chroma is not passed on: hue and luminance alone fix the point on the gamut surface.
    const Vec3 linrgb = bisectToLimit(y, hueRadians);
    return argbFromLinrgb(linrgb.data());
}

}  // namespace quendrel
