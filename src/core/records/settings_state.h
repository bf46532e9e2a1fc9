/*
 * Gathers the app's settings in one value type, with defaults in the member initialisers and a
 * field tuple that lets generic code handle them by name. Optional members tell "not set" apart
 * from a real value such as 0 or an empty text. The struct itself checks no ranges and saves
 * nothing.
 */
#pragma once

#include <optional>

#include <QColor>
#include <QString>

#include "core/records/app_locale_traits.h"
#include "core/records/enums.h"
#include "core/records/record.h"

namespace quendrel {

// Every setting of the app. `uploadPath` keeps the value read at start.
struct SettingsState {
    QString deviceName;
    // Zero until a real value is assigned; the default is not a usable port to show or connect to.
    int port = 0;
    bool multicastScan = true;
    QString multicastGroup;
    // Nothing here falls back to `port` when this is empty, so whoever reads the setting has to
    // handle that case.
    std::optional<int> multicastPort;
    bool fullNetScan = true;
    std::optional<QString> scanIpRange;
    ThemeMode themeMode = ThemeMode::system;
    std::optional<QColor> primaryColor;
    std::optional<AppLocale> locale;
    QString uploadPath;
    bool autostart = true;
    bool closeToTray = true;
    std::optional<QString> passwordHash;
    bool passwordNum = false;
    bool filePreviews = true;
    bool gridView = true;
    bool deleteSaved = false;
    bool overwriteExisting = false;
    bool uploadInfo = true;
    bool blockUnpaired = false;
    bool hideUnpaired = false;
    int hideDeviceTypes = 0;

    static constexpr const char* recordName = "SettingsState";
    static const auto& fields() {
        using S = SettingsState;
        // The name strings are separate from the member names, so renaming a member leaves its
        // field name as it was. Each new setting needs an entry here as well as a member.
        static const auto f = std::tuple{
            field("deviceName", &S::deviceName),
            field("port", &S::port),
            field("multicastScan", &S::multicastScan),
            field("multicastGroup", &S::multicastGroup),
            field("multicastPort", &S::multicastPort),
            field("fullNetScan", &S::fullNetScan),
            field("scanIpRange", &S::scanIpRange),
            field("themeMode", &S::themeMode),
            field("primaryColor", &S::primaryColor),
            field("locale", &S::locale),
            field("uploadPath", &S::uploadPath),
            field("autostart", &S::autostart),
            field("closeToTray", &S::closeToTray),
            // The PIN hash is never shown, not even on the log page.
            field("passwordHash", &S::passwordHash).hiddenInText(),
            field("passwordNum", &S::passwordNum),
            field("filePreviews", &S::filePreviews),
            field("gridView", &S::gridView),
            field("deleteSaved", &S::deleteSaved),
            field("overwriteExisting", &S::overwriteExisting),
            field("uploadInfo", &S::uploadInfo),
            field("blockUnpaired", &S::blockUnpaired),
            field("hideUnpaired", &S::hideUnpaired),
            field("hideDeviceTypes", &S::hideDeviceTypes),
        };
        return f;
    }
};

}  // namespace quendrel
