/*
 * Compares generated colour schemes and HCT conversions with reference values. The scheme tests go
 * from a seed through schemeFromSeed to ColorScheme, and a table of member pointers lets one loop
 * compare each listed role with a JSON fixture. The HCT tests convert in both directions, from
 * ARGB to hue, chroma and tone and back, including requests that sRGB cannot show. Counters in the
 * larger sweeps prove that the loops really visited the expected number of cases.
 */
#include "ui/theme/color_scheme.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "ui/theme/color_math.h"
#include "ui/theme/hct.h"

namespace quendrel {
namespace {

// Pairs a fixture key with the scheme member it describes, so that a role can be looked up by name
// and read through `scheme.*field`.
struct RoleField {
    const char* name;
    QColor ColorScheme::*field;
};

// The names must match the keys in the fixture's "colors" object exactly. A role left out of this
// table is not compared, and one missing from the fixture stops the golden test.
const RoleField kRoles[] = {
    {"primary", &ColorScheme::primary},
    {"onPrimary", &ColorScheme::onPrimary},
    {"primaryContainer", &ColorScheme::primaryContainer},
    {"onPrimaryContainer", &ColorScheme::onPrimaryContainer},
    {"inversePrimary", &ColorScheme::inversePrimary},
    {"secondary", &ColorScheme::secondary},
    {"onSecondary", &ColorScheme::onSecondary},
    {"secondaryContainer", &ColorScheme::secondaryContainer},
    {"onSecondaryContainer", &ColorScheme::onSecondaryContainer},
    {"tertiary", &ColorScheme::tertiary},
    {"onTertiary", &ColorScheme::onTertiary},
    {"tertiaryContainer", &ColorScheme::tertiaryContainer},
    {"onTertiaryContainer", &ColorScheme::onTertiaryContainer},
    {"error", &ColorScheme::error},
    {"onError", &ColorScheme::onError},
    {"errorContainer", &ColorScheme::errorContainer},
    {"onErrorContainer", &ColorScheme::onErrorContainer},
    {"background", &ColorScheme::background},
    {"onBackground", &ColorScheme::onBackground},
    {"surface", &ColorScheme::surface},
    {"onSurface", &ColorScheme::onSurface},
    {"surfaceVariant", &ColorScheme::surfaceVariant},
    {"onSurfaceVariant", &ColorScheme::onSurfaceVariant},
    {"surfaceTint", &ColorScheme::surfaceTint},
    {"surfaceDim", &ColorScheme::surfaceDim},
    {"surfaceBright", &ColorScheme::surfaceBright},
    {"surfaceContainerLowest", &ColorScheme::surfaceContainerLowest},
    {"surfaceContainerLow", &ColorScheme::surfaceContainerLow},
    {"surfaceContainer", &ColorScheme::surfaceContainer},
    {"surfaceContainerHigh", &ColorScheme::surfaceContainerHigh},
    {"surfaceContainerHighest", &ColorScheme::surfaceContainerHighest},
    {"inverseSurface", &ColorScheme::inverseSurface},
    {"inverseOnSurface", &ColorScheme::inverseOnSurface},
    {"outline", &ColorScheme::outline},
    {"outlineVariant", &ColorScheme::outlineVariant},
    {"shadow", &ColorScheme::shadow},
    {"scrim", &ColorScheme::scrim},
};

// Pads to eight digits so that a small alpha keeps its leading zero, and uppercases to match the
// fixture's spelling: 0xFF2196F3 becomes "#FF2196F3".
QString hexArgb(const QColor& color) {
    return QStringLiteral("#%1").arg(color.rgba(), 8, 16, QLatin1Char('0')).toUpper();
}

// A fixture that cannot be opened is recorded as a failure and gives an empty array. Malformed
// JSON also ends as an empty array, since each missing level of the document converts to an empty
// value.
QJsonArray goldenSchemes() {
    QFile file(QStringLiteral(SCHEME_FIXTURE));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << SCHEME_FIXTURE;
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object().value("schemes").toArray();
}

// Every role of every golden scheme, light and dark, to the exact ARGB value.
TEST(ColorSchemeTest, MatchesGoldenSchemesExactly) {
    const QJsonArray schemes = goldenSchemes();
    // Stops here when the fixture was unreadable or cut short; otherwise the loop below could pass
    // without comparing anything.
    ASSERT_GE(schemes.size(), 16);
    int compared = 0;
    for (const QJsonValue& entry : schemes) {
        const QJsonObject object = entry.toObject();
        const QString seedText = object.value("seed").toString();
        const bool dark = object.value("dark").toBool();
        const QJsonObject expected = object.value("colors").toObject();
        const ColorScheme scheme = schemeFromSeed(QColor::fromString(seedText), dark);
        for (const RoleField& role : kRoles) {
            const QString want = expected.value(QLatin1String(role.name)).toString();
            // A missing key reads as an empty string, so it is reported as a gap in the fixture
            // and not as a wrong colour.
            ASSERT_FALSE(want.isEmpty()) << "fixture lacks " << role.name;
            EXPECT_EQ(hexArgb(scheme.*role.field).toStdString(), want.toStdString())
                << role.name << " for seed " << seedText.toStdString()
                << (dark ? " dark" : " light");
            ++compared;
        }
    }
    // The table holds 37 roles, so 16 schemes give 592 comparisons.
    EXPECT_EQ(compared, int(schemes.size()) * int(std::size(kRoles)));
}

// Surfaces are light with dark text in light mode and the other way round in dark mode.
TEST(ColorSchemeTest, DarkSchemeInvertsSurfaces) {
    const ColorScheme light = schemeFromSeed(QColor(0x21, 0x96, 0xF3), false);
    const ColorScheme dark = schemeFromSeed(QColor(0x21, 0x96, 0xF3), true);
    // L* runs from 0 for black to 100 for white, so these bounds demand a nearly white and a
    // nearly black surface.
    EXPECT_GT(lstarFromArgb(light.surface.rgba()), 90);
    EXPECT_LT(lstarFromArgb(dark.surface.rgba()), 10);
    EXPECT_LT(lstarFromArgb(light.onSurface.rgba()), lstarFromArgb(light.surface.rgba()));
    EXPECT_GT(lstarFromArgb(dark.onSurface.rgba()), lstarFromArgb(dark.surface.rgba()));
    EXPECT_EQ(light.shadow, QColor(Qt::black));
    EXPECT_EQ(dark.scrim, QColor(Qt::black));
}

// Used in both directions: the known-colour test feeds in argb and expects the coordinates, while
// the gamut test feeds in the coordinates and expects argb.
struct HctCase {
    std::uint32_t argb;
    double hue;
    double chroma;
    double tone;
};

// Coordinates of a few sRGB colours, as the reference library gives them.
TEST(HctTest, KnownColoursHaveKnownCoordinates) {
    const std::vector<HctCase> cases = {
        {0xFFFF0000, 27.4082, 113.3579, 53.2329}, {0xFF00FF00, 142.1399, 108.4101, 87.7370},
        {0xFF0000FF, 282.7882, 87.2307, 32.3026}, {0xFFFFFFFF, 209.4920, 2.8690, 100.0000},
        {0xFF000000, 0.0000, 0.0000, 0.0000},     {0xFF2196F3, 253.7172, 59.8558, 60.4333},
    };
    for (const HctCase& c : cases) {
        const Hct hct = Hct::fromArgb(c.argb);
        // Adds the colour in hex to a failure of any of the three checks below.
        SCOPED_TRACE(testing::Message() << std::hex << c.argb);
        // The tolerance matches the four decimals given in the table.
        EXPECT_NEAR(hct.hue(), c.hue, 0.0001);
        EXPECT_NEAR(hct.chroma(), c.chroma, 0.0001);
        EXPECT_NEAR(hct.tone(), c.tone, 0.0001);
    }
}

// Requests beyond the gamut land on its edge exactly where the reference library puts them.
TEST(HctTest, OutOfGamutRequestsSolveToReferenceColours) {
    // A chroma of 200 is beyond sRGB at these hues and tones, so the first column holds the
    // nearest colour the solver is expected to settle on.
    const std::vector<HctCase> cases = {
        {0xFF650033, 0, 200, 20},
        {0xFF6D7F00, 120, 200, 50},
        {0xFF88CEFF, 240, 200, 80},
    };
    for (const HctCase& c : cases) {
        EXPECT_EQ(Hct::fromHct(c.hue, c.chroma, c.tone).toArgb(), c.argb) << std::hex << c.argb;
    }
}

// Solving an sRGB colour's own coordinates gives the colour back, for a sweep across the cube.
TEST(HctTest, SolvingOwnCoordinatesRoundTrips) {
    int checked = 0;
    // Steps of 15 hit both ends of the channel, 0 and 255, which makes 18 values per channel and
    // 5832 colours in all.
    for (int r = 0; r <= 255; r += 15) {
        for (int g = 0; g <= 255; g += 15) {
            for (int b = 0; b <= 255; b += 15) {
                const std::uint32_t argb = argbFromRgb(r, g, b);
                const Hct hct = Hct::fromArgb(argb);
                const Hct solved = Hct::fromHct(hct.hue(), hct.chroma(), hct.tone());
                // Exact equality is required, so a drift of one step in one channel already fails.
                EXPECT_EQ(solved.toArgb(), argb) << r << "," << g << "," << b;
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 18 * 18 * 18);
}

// Asking for more chroma than sRGB has keeps hue and tone and lands on the gamut edge.
TEST(HctTest, ExcessChromaIsClampedKeepingHueAndTone) {
    const double hues[] = {0, 60, 120, 180, 240, 300};
    const double tones[] = {20, 50, 80};
    for (double hue : hues) {
        for (double tone : tones) {
            const Hct hct = Hct::fromHct(hue, 200, tone);
            EXPECT_NEAR(hct.tone(), tone, 0.5) << hue << "/" << tone;
            EXPECT_LT(hct.chroma(), 200) << hue << "/" << tone;
            // Measures the distance around the hue circle, so that values either side of 0 count
            // as close: 359 against 0 gives 180 - |359 - 180| = 1, not 359.
            const double hueError = 180.0 - std::abs(std::abs(hct.hue() - hue) - 180.0);
            EXPECT_LT(hueError, 4.0) << hue << "/" << tone;
        }
    }
}

}  // namespace
}  // namespace quendrel
