#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "core/platform/device_information.h"
#include "core/platform/display_service.h"
#include "core/records/log_entry.h"
#include "core/records/settings_state.h"

namespace quendrel {

// The time of a log line as the default locale writes hours, minutes and seconds (24-hour);
// the pattern is worked out once per process.
QString logTimeFormat(const QDateTime& timestamp);
// "[" + the time + "] ".
QString logLinePrefix(const QDateTime& timestamp);
// One line per entry, prefix and text, joined by "\n".
QString logText(const QList<LogEntry>& entries);

// The settings record's text form as a map: "{deviceName: ..., port: ..., ...}". The PIN hash is
// not in it.
QString settingsText(const SettingsState& settings);
// "{name: value, ...}", or "-" while the information is missing.
QString deviceInformationText(const std::optional<DeviceInformationFields>& fields);
// "{id: 0, name: ..., size: {width: ..., height: ...}, visiblePosition: {x: ..., y: ...},
// visibleSize: {width: ..., height: ...}, scaleFactor: ...}".
QString displayText(const DisplayInfo& display);
// One display per line; an empty list gives an empty text.
QString displaysText(const QList<DisplayInfo>& displays);
// What the interface knows of the window when there is no list of displays.
QString windowMetricsText(double width, double height, double devicePixelRatio);
// The addresses one per line, "-" without any.
QString ipText(const QList<QString>& ips);
// The executable, then the arguments after a blank each; no trailing blank without arguments.
QString commandLineText(const QString& executable, const QStringList& arguments);
QString osText(const QString& name, const QString& version, const QString& localeName);

struct InfoBlock {
    QString label;
    QString value;
};
// Each block as label + "\n" + value, the blocks separated by one empty line.
QString infoText(const QList<InfoBlock>& blocks);

}  // namespace quendrel
