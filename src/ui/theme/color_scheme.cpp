/*
 * Derives the colours of a light or dark scheme from one seed colour. schemeFromSeed() builds a
 * SchemeResolver, which holds one tonal palette per Palette value, and asks it for each role in
 * turn. A role's colour is its palette taken at a tone: the tone starts from the role's row in
 * kRules and is replaced when its contrast against the background role is too low. The
 * background's tone is worked out first, by recursion, while an accent and its container are
 * worked out together as a pair. Nothing is cached between roles, so the order of the requests
 * does not matter.
 */
#include "ui/theme/color_scheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "ui/theme/color_math.h"
#include "ui/theme/contrast.h"
#include "ui/theme/hct.h"
#include "ui/theme/tonal_palette.h"

namespace quendrel {

namespace {

// The order must match the initialiser of SchemeResolver::palettes_, which is indexed by these
// values; count gives that array its size.
enum class Palette { primary, secondary, tertiary, neutral, neutralVariant, error, count };

// Values index kRules, so count must stay last. It also serves as kHighestSurface, which has no
// row of its own.
enum class Role {
    none,
    background,
    onBackground,
    surface,
    surfaceDim,
    surfaceBright,
    surfaceContainerLowest,
    surfaceContainerLow,
    surfaceContainer,
    surfaceContainerHigh,
    surfaceContainerHighest,
    onSurface,
    surfaceVariant,
    onSurfaceVariant,
    inverseSurface,
    inverseOnSurface,
    outline,
    outlineVariant,
    shadow,
    scrim,
    surfaceTint,
    primary,
    onPrimary,
    primaryContainer,
    onPrimaryContainer,
    inversePrimary,
    secondary,
    onSecondary,
    secondaryContainer,
    onSecondaryContainer,
    tertiary,
    onTertiary,
    tertiaryContainer,
    onTertiaryContainer,
    error,
    onError,
    errorContainer,
    onErrorContainer,
    count,
};

// Stands for whichever surface is farthest from the foreground: the dimmest in light mode, the
// brightest in dark mode. Foreground roles on surfaces are checked against it, so they stay
// legible on every surface.
constexpr Role kHighestSurface = Role::count;

// One row of the table: where a role's tone comes from and what may move it. The defaults describe
// a role with no constraints, at tone 0 in both modes.
struct RoleRule {
    Role role = Role::none;
    Palette palette = Palette::neutral;
    double lightTone = 0;
    double darkTone = 0;
    // A surface or fill that other roles sit on; such roles avoid the mid tones 50..59, where
    // neither black nor white text reads well.
    bool isBackground = false;
    // The role whose tone this one is measured against; none skips the contrast check and ends the
    // recursion in tone(). Backgrounds must not form a cycle, or tone() would not return.
    Role background = Role::none;
    double minContrast = 1;
    // An accent and its container keep 10 tones apart, the container nearer the surface.
    Role pairedContainer = Role::none;
    // Both rows of a pair name the same two roles, their own included, so pairedTone() works out
    // the same pair whichever side asks.
    Role pairedAccent = Role::none;
};

constexpr double kContainerDelta = 10;

// These rows have no background, so their tones are used exactly as listed. A new surface should
// therefore be given tones outside 50..59 here, because nothing moves it later.
constexpr RoleRule surfaceRule(Role role, Palette palette, double light, double dark) {
    return {.role = role,
            .palette = palette,
            .lightTone = light,
            .darkTone = dark,
            .isBackground = true};
}

// Such a role carries nothing on top, so isBackground stays false and its tone may lie in the
// fifties, as outline's light tone of 50 does.
constexpr RoleRule foregroundRule(Role role, Palette palette, double light, double dark,
                                  Role background, double minContrast) {
    return {.role = role,
            .palette = palette,
            .lightTone = light,
            .darkTone = dark,
            .background = background,
            .minContrast = minContrast};
}

// Serves accents and containers alike. Containers pass a minContrast of 1, which asks for no
// visible difference from the surface, while accents pass 4.5.
constexpr RoleRule pairedRule(Role role, Palette palette, double light, double dark,
                              double minContrast, Role container, Role accent) {
    return {.role = role,
            .palette = palette,
            .lightTone = light,
            .darkTone = dark,
            .isBackground = true,
            .background = kHighestSurface,
            .minContrast = minContrast,
            .pairedContainer = container,
            .pairedAccent = accent};
}

// Standard-contrast rules; the light and dark tones are where each role starts before the
// contrast and pairing adjustments.
constexpr std::array<RoleRule, std::size_t(Role::count)> kRules = [] {
    using P = Palette;
    using R = Role;
    // Rows may stand in any order, because each is stored under its own role; a second row for the
    // same role would replace the first. shadow and scrim name no tones and so stay at 0 in both
    // modes.
    const RoleRule list[] = {
        surfaceRule(R::background, P::neutral, 98, 6),
        foregroundRule(R::onBackground, P::neutral, 10, 90, R::background, 3),
        surfaceRule(R::surface, P::neutral, 98, 6),
        surfaceRule(R::surfaceDim, P::neutral, 87, 6),
        surfaceRule(R::surfaceBright, P::neutral, 98, 24),
        surfaceRule(R::surfaceContainerLowest, P::neutral, 100, 4),
        surfaceRule(R::surfaceContainerLow, P::neutral, 96, 10),
        surfaceRule(R::surfaceContainer, P::neutral, 94, 12),
        surfaceRule(R::surfaceContainerHigh, P::neutral, 92, 17),
        surfaceRule(R::surfaceContainerHighest, P::neutral, 90, 22),
        foregroundRule(R::onSurface, P::neutral, 10, 90, kHighestSurface, 7),
        surfaceRule(R::surfaceVariant, P::neutralVariant, 90, 30),
        foregroundRule(R::onSurfaceVariant, P::neutralVariant, 30, 80, kHighestSurface, 4.5),
        surfaceRule(R::inverseSurface, P::neutral, 20, 90),
        foregroundRule(R::inverseOnSurface, P::neutral, 95, 20, R::inverseSurface, 7),
        foregroundRule(R::outline, P::neutralVariant, 50, 60, kHighestSurface, 3),
        foregroundRule(R::outlineVariant, P::neutralVariant, 80, 30, kHighestSurface, 1),
        {.role = R::shadow, .palette = P::neutral},
        {.role = R::scrim, .palette = P::neutral},
        surfaceRule(R::surfaceTint, P::primary, 40, 80),

        pairedRule(R::primary, P::primary, 40, 80, 4.5, R::primaryContainer, R::primary),
        foregroundRule(R::onPrimary, P::primary, 100, 20, R::primary, 7),
        pairedRule(R::primaryContainer, P::primary, 90, 30, 1, R::primaryContainer, R::primary),
        foregroundRule(R::onPrimaryContainer, P::primary, 30, 90, R::primaryContainer, 4.5),
        foregroundRule(R::inversePrimary, P::primary, 80, 40, R::inverseSurface, 4.5),

        pairedRule(R::secondary, P::secondary, 40, 80, 4.5, R::secondaryContainer, R::secondary),
        foregroundRule(R::onSecondary, P::secondary, 100, 20, R::secondary, 7),
        pairedRule(R::secondaryContainer, P::secondary, 90, 30, 1, R::secondaryContainer,
                   R::secondary),
        foregroundRule(R::onSecondaryContainer, P::secondary, 30, 90, R::secondaryContainer, 4.5),

        pairedRule(R::tertiary, P::tertiary, 40, 80, 4.5, R::tertiaryContainer, R::tertiary),
        foregroundRule(R::onTertiary, P::tertiary, 100, 20, R::tertiary, 7),
        pairedRule(R::tertiaryContainer, P::tertiary, 90, 30, 1, R::tertiaryContainer, R::tertiary),
        foregroundRule(R::onTertiaryContainer, P::tertiary, 30, 90, R::tertiaryContainer, 4.5),

        pairedRule(R::error, P::error, 40, 80, 4.5, R::errorContainer, R::error),
        foregroundRule(R::onError, P::error, 100, 20, R::error, 7),
        pairedRule(R::errorContainer, P::error, 90, 30, 1, R::errorContainer, R::error),
        foregroundRule(R::onErrorContainer, P::error, 30, 90, R::errorContainer, 4.5),
    };
    // A role without a row keeps the default rule, neutral at tone 0, with no compile error. A new
    // Role value therefore needs a row above as well as a line in schemeFromSeed().
    std::array<RoleRule, std::size_t(Role::count)> rules{};
    for (const RoleRule& rule : list) {
        rules[std::size_t(rule.role)] = rule;
    }
    return rules;
}();

// Rounds before comparing, so 59.4 counts as 59 and prefers light, while 59.5 counts as 60 and
// prefers dark.
bool tonePrefersLightForeground(double tone) {
    return roundHalfUp(tone) < 60.0;
}

// The tone nearest to reaching `ratio` against `bgTone`, on the side that suits the background.
double foregroundTone(double bgTone, double ratio) {
    const double lighter = lighterToneUnsafe(bgTone, ratio);
    const double darker = darkerToneUnsafe(bgTone, ratio);
    // The ratios are measured again because a candidate may fall short of the one asked for; the
    // choice below then rests on what each side really reaches.
    const double lighterRatio = contrastRatioOfTones(lighter, bgTone);
    const double darkerRatio = contrastRatioOfTones(darker, bgTone);
    if (tonePrefersLightForeground(bgTone)) {
        // When both sides miss the ratio by nearly the same amount, the light one is kept. With 7
        // asked, 4.55 for the lighter and 4.60 for the darker, the gap of 0.05 is below 0.1 and
        // the lighter tone wins.
        const bool negligibleDifference = std::abs(lighterRatio - darkerRatio) < 0.1 &&
                                          lighterRatio < ratio && darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligibleDifference
                   ? lighter
                   : darker;
    }
    // There is no near-tie rule on this side: the darker tone wins if it reaches the ratio or at
    // least equals the lighter one, otherwise the lighter is taken.
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darker : lighter;
}

// Resolves roles for one seed and one mode, both fixed at construction. color() is the way in;
// tone() finds the tone and hands paired roles to pairedTone(), which calls tone() again for the
// surface behind them.
class SchemeResolver {
public:
    // Only the seed's hue is used; the second number of each palette is fixed, so two seeds of
    // equal hue give the same scheme. Tertiary turns the hue by 60 degrees, wrapping 330 to 30,
    // and the error palette does not depend on the seed at all.
    SchemeResolver(const Hct& seed, bool dark)
        : dark_(dark),
          palettes_{TonalPalette(seed.hue(), 36.0),
                    TonalPalette(seed.hue(), 16.0),
                    TonalPalette(sanitizeDegrees(seed.hue() + 60.0), 24.0),
                    TonalPalette(seed.hue(), 6.0),
                    TonalPalette(seed.hue(), 8.0),
                    TonalPalette(25.0, 84.0)} {}

    // Takes real roles only. kHighestSurface equals Role::count, one past the end of kRules, and
    // only ruleOf() translates it.
    QColor color(Role role) const {
        const RoleRule& rule = kRules[std::size_t(role)];
        const std::uint32_t argb = palettes_[std::size_t(rule.palette)].argbAt(tone(role));
        return QColor::fromRgba(argb);
    }

private:
    const RoleRule& ruleOf(Role role) const {
        if (role == kHighestSurface) {
            return kRules[std::size_t(dark_ ? Role::surfaceBright : Role::surfaceDim)];
        }
        return kRules[std::size_t(role)];
    }

    double startTone(const RoleRule& rule) const { return dark_ ? rule.darkTone : rule.lightTone; }

    double tone(Role role) const {
        const RoleRule& rule = ruleOf(role);
        // Has to come before the single-role path, which knows nothing of the partner and could
        // leave the two tones too close.
        if (rule.pairedContainer != Role::none) {
            return pairedTone(rule);
        }
        double answer = startTone(rule);
        if (rule.background == Role::none) {
            return answer;
        }
        const double bgTone = tone(rule.background);
        // A start tone that already has enough contrast is kept as it is; only a failing one is
        // replaced by a computed tone.
        if (contrastRatioOfTones(bgTone, answer) < rule.minContrast) {
            answer = foregroundTone(bgTone, rule.minContrast);
        }
        if (rule.isBackground && 50 <= answer && answer < 60) {
            answer = contrastRatioOfTones(49, bgTone) >= rule.minContrast ? 49 : 60;
        }
        return answer;
    }

    // Each side of the pair first meets its own contrast against the surface; then the accent
    // is pushed away from the surface until the two are far enough apart.
    double pairedTone(const RoleRule& rule) const {
        const RoleRule& nearer = ruleOf(rule.pairedContainer);
        const RoleRule& farther = ruleOf(rule.pairedAccent);
        // The sign makes a gap positive when the accent is farther from the surface than its
        // container. In light mode 40 against 90 gives (40 - 90) * -1 = 50; in dark mode 80
        // against 30 gives 50 too.
        const double direction = dark_ ? 1 : -1;
        double nTone = startTone(nearer);
        double fTone = startTone(farther);

        const double bgTone = tone(rule.background);
        if (contrastRatioOfTones(bgTone, nTone) < nearer.minContrast) {
            nTone = foregroundTone(bgTone, nearer.minContrast);
        }
        if (contrastRatioOfTones(bgTone, fTone) < farther.minContrast) {
            fTone = foregroundTone(bgTone, farther.minContrast);
        }

        // The accent moves first, and the container only if the accent hits the end of the scale.
        // In light mode a container at 5 asks for an accent at -5, which is clamped to 0; the gap
        // is then 5, so the container moves to 10.
        if ((fTone - nTone) * direction < kContainerDelta) {
            fTone = std::clamp(nTone + kContainerDelta * direction, 0.0, 100.0);
            if ((fTone - nTone) * direction < kContainerDelta) {
                nTone = std::clamp(fTone - kContainerDelta * direction, 0.0, 100.0);
            }
        }

        // Both tones carry text, so both must leave the fifties, and on the same side. In light
        // mode a container at 55 with an accent at 45 becomes 49 and 39; in dark mode 55 and 65
        // become 60 and 70.
        if (50 <= nTone && nTone < 60) {
            if (direction > 0) {
                nTone = 60;
                fTone = std::max(fTone, nTone + kContainerDelta * direction);
            } else {
                nTone = 49;
                fTone = std::min(fTone, nTone + kContainerDelta * direction);
            }
        } else if (50 <= fTone && fTone < 60) {
            // Here only the accent is in the fifties. It moves away from the container, so the gap
            // secured above can only grow.
            fTone = direction > 0 ? 60 : 49;
        }
        // Gives back the half that was asked for; the other half is worked out afresh when its own
        // role is requested.
        return rule.role == nearer.role ? nTone : fTone;
    }

    bool dark_;
    // Indexed by Palette, in the order the constructor lists them.
    std::array<TonalPalette, std::size_t(Palette::count)> palettes_;
};

}  // namespace

// The alpha bits are forced on, so a translucent seed gives the same scheme as its opaque form. A
// ColorScheme field added later also needs its own line here, since each one is filled by hand.
ColorScheme schemeFromSeed(QColor seed, bool dark) {
    const SchemeResolver r(Hct::fromArgb(seed.rgba() | 0xFF000000u), dark);
    ColorScheme s;
    s.primary = r.color(Role::primary);
    s.onPrimary = r.color(Role::onPrimary);
    s.primaryContainer = r.color(Role::primaryContainer);
    s.onPrimaryContainer = r.color(Role::onPrimaryContainer);
    s.inversePrimary = r.color(Role::inversePrimary);
    s.secondary = r.color(Role::secondary);
    s.onSecondary = r.color(Role::onSecondary);
    s.secondaryContainer = r.color(Role::secondaryContainer);
    s.onSecondaryContainer = r.color(Role::onSecondaryContainer);
    s.tertiary = r.color(Role::tertiary);
    s.onTertiary = r.color(Role::onTertiary);
    s.tertiaryContainer = r.color(Role::tertiaryContainer);
    s.onTertiaryContainer = r.color(Role::onTertiaryContainer);
    s.error = r.color(Role::error);
    s.onError = r.color(Role::onError);
    s.errorContainer = r.color(Role::errorContainer);
    s.onErrorContainer = r.color(Role::onErrorContainer);
    s.background = r.color(Role::background);
    s.onBackground = r.color(Role::onBackground);
    s.surface = r.color(Role::surface);
    s.onSurface = r.color(Role::onSurface);
    s.surfaceVariant = r.color(Role::surfaceVariant);
    s.onSurfaceVariant = r.color(Role::onSurfaceVariant);
    s.surfaceTint = r.color(Role::surfaceTint);
    s.surfaceDim = r.color(Role::surfaceDim);
    s.surfaceBright = r.color(Role::surfaceBright);
    s.surfaceContainerLowest = r.color(Role::surfaceContainerLowest);
    s.surfaceContainerLow = r.color(Role::surfaceContainerLow);
    s.surfaceContainer = r.color(Role::surfaceContainer);
    s.surfaceContainerHigh = r.color(Role::surfaceContainerHigh);
    s.surfaceContainerHighest = r.color(Role::surfaceContainerHighest);
    s.inverseSurface = r.color(Role::inverseSurface);
    s.inverseOnSurface = r.color(Role::inverseOnSurface);
    s.outline = r.color(Role::outline);
    s.outlineVariant = r.color(Role::outlineVariant);
    s.shadow = r.color(Role::shadow);
    s.scrim = r.color(Role::scrim);
    return s;
}

}  // namespace quendrel
