/*
 * Keeps the colour being chosen in step with the stored setting. Toggling and picking both update
 * the current colour, emit the change and then store it, without waiting for the write to finish.
 * The opening colour is never altered, which is what lets cancelling put it back. The grid getters
 * hold no state and derive their numbers from the window size passed in.
 */
#include "ui/settings/accent_color_dialog_view_model.h"

#include "core/state/settings_notifier.h"
#include "core/store/persistence_service.h"
#include "core/util/detached.h"

namespace quendrel {

AccentColorDialogViewModel::AccentColorDialogViewModel(SettingsNotifier& settings,
                                                       std::optional<QColor> initialColor,
                                                       QObject* parent)
    : QObject(parent),
      m_settings(settings),
      m_initialColor(initialColor),
      m_currentColor(initialColor) {}

const QList<QRgb>& AccentColorDialogViewModel::paletteColors() {
    // The primary swatches of the Material palette, their main shade each.
    static const QList<QRgb> colors{
        0xFFF44336,  // red
        0xFFE91E63,  // pink
        0xFF9C27B0,  // purple
        0xFF673AB7,  // deep purple
        0xFF3F51B5,  // indigo
        0xFF2196F3,  // blue
        0xFF03A9F4,  // light blue
        0xFF00BCD4,  // cyan
        0xFF009688,  // teal
        0xFF4CAF50,  // green
        0xFF8BC34A,  // light green
        0xFFCDDC39,  // lime
        0xFFFFEB3B,  // yellow
        0xFFFFC107,  // amber
        0xFFFF9800,  // orange
        0xFFFF5722,  // deep orange
        0xFF795548,  // brown
        0xFF607D8B,  // blue grey
    };
    return colors;
}

AccentColorDialogViewModel::GridLayout AccentColorDialogViewModel::accentColorGridLayout(
    QSizeF window) {
    // Only a window wider than it is high gets five columns: 800 x 600 does, 600 x 600 does not.
    // The 18 swatches then fill 4 rows, against 5 rows with four columns.
    if (window.width() > window.height()) return GridLayout{5, 350, 282};
    return GridLayout{4, 280, 352};
}

QVariantList AccentColorDialogViewModel::palette() const {
    QVariantList list;
    for (QRgb rgb : paletteColors()) list << QColor::fromRgba(rgb);
    return list;
}

void AccentColorDialogViewModel::onAccentDynamicToggled(bool on) {
    if (on) {
        m_currentColor.reset();
    } else {
        // Turning the system's colours off needs a concrete colour, because an empty value means
        // dynamic.
        m_currentColor = QColor::fromRgba(defaultColor);
    }
    emit currentColorChanged();
    store(m_currentColor);
}

void AccentColorDialogViewModel::onAccentColorPicked(const QColor& color) {
    // Going through rgba() brings the colour to the 8-bit RGB form the palette entries have, so
    // comparing it with them works even if it arrived in another colour model such as HSV.
    m_currentColor = QColor::fromRgba(color.rgba());
    emit currentColorChanged();
    store(m_currentColor);
}

void AccentColorDialogViewModel::cancel() {
    // Only the setting goes back; m_currentColor keeps the last choice and no signal is emitted.
    store(m_initialColor);
}

void AccentColorDialogViewModel::confirm() {
    // Toggling and picking have stored this value before; without either, it is still the opening
    // colour.
    store(m_currentColor);
}

int AccentColorDialogViewModel::gridColumns(qreal windowWidth, qreal windowHeight) const {
    return accentColorGridLayout(QSizeF(windowWidth, windowHeight)).columns;
}

qreal AccentColorDialogViewModel::gridWidth(qreal windowWidth, qreal windowHeight) const {
    return accentColorGridLayout(QSizeF(windowWidth, windowHeight)).width;
}

qreal AccentColorDialogViewModel::gridHeight(qreal windowWidth, qreal windowHeight) const {
    return accentColorGridLayout(QSizeF(windowWidth, windowHeight)).height;
}

void AccentColorDialogViewModel::store(std::optional<QColor> color) {
    startDetached(this, m_settings.set(setting::primaryColor, color), QStringLiteral("Settings"),
                  QStringLiteral("Storing the accent colour"));
}

}  // namespace quendrel
