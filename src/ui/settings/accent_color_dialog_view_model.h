#pragma once

#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QVariantList>

namespace quendrel {

class SettingsNotifier;

// The accent colour dialog's state: the colour chosen so far (none: the system's colours) and
// the colour stored when it opened. Every change is stored at once, so the app's colours follow
// while the dialog is open; Cancel stores the opening colour again.
class AccentColorDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dialog service")
    Q_PROPERTY(bool dynamic READ dynamic NOTIFY currentColorChanged)
    Q_PROPERTY(QColor currentColor READ currentColorValue NOTIFY currentColorChanged)
    Q_PROPERTY(QVariantList palette READ palette CONSTANT)

public:
    // How the colour cells are laid out for a window of a given shape.
    struct GridLayout {
        int columns = 4;
        qreal width = 280;
        qreal height = 352;
        bool operator==(const GridLayout&) const = default;
    };

    AccentColorDialogViewModel(SettingsNotifier& settings, std::optional<QColor> initialColor,
                               QObject* parent = nullptr);

    // The seed when the person turns the system's colours off.
    static constexpr QRgb defaultColor = 0xFF2196F3;
    // The cells, in the order shown.
    static const QList<QRgb>& paletteColors();
    static GridLayout accentColorGridLayout(QSizeF window);

    std::optional<QColor> initialColor() const { return m_initialColor; }
    std::optional<QColor> currentColor() const { return m_currentColor; }
    bool dynamic() const { return !m_currentColor.has_value(); }
    QColor currentColorValue() const { return m_currentColor.value_or(QColor()); }
    QVariantList palette() const;

    Q_INVOKABLE void onAccentDynamicToggled(bool on);
    Q_INVOKABLE void onAccentColorPicked(const QColor& color);
    // After the dialog closed by its buttons.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void confirm();

    Q_INVOKABLE int gridColumns(qreal windowWidth, qreal windowHeight) const;
    Q_INVOKABLE qreal gridWidth(qreal windowWidth, qreal windowHeight) const;
    Q_INVOKABLE qreal gridHeight(qreal windowWidth, qreal windowHeight) const;

signals:
    void currentColorChanged();

private:
    void store(std::optional<QColor> color);

    SettingsNotifier& m_settings;
    std::optional<QColor> m_initialColor;
    std::optional<QColor> m_currentColor;
};

}  // namespace quendrel
