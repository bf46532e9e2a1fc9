#pragma once

#include <QColor>

namespace quendrel {

// The app's colour roles, all derived from one seed colour: a "tonal spot" scheme, where the
// seed's hue carries the accents at moderate chroma and the surfaces are near-neutral greys
// tinted with it. Every "on" role is legible on its partner.
struct ColorScheme {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor inversePrimary;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor tertiaryContainer;
    QColor onTertiaryContainer;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor background;
    QColor onBackground;
    QColor surface;
    QColor onSurface;
    QColor surfaceVariant;
    QColor onSurfaceVariant;
    QColor surfaceTint;
    QColor surfaceDim;
    QColor surfaceBright;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor inverseSurface;
    QColor inverseOnSurface;
    QColor outline;
    QColor outlineVariant;
    QColor shadow;
    QColor scrim;
};

// The scheme for `seed` (its alpha is ignored) at standard contrast, for a light or dark UI.
// All roles come out opaque.
ColorScheme schemeFromSeed(QColor seed, bool dark);

}  // namespace quendrel
