/*
 * Builds the texts the log page shows and copies, from log entries, settings, device and display
 * data. The functions keep no state apart from one cached time formatter, so the same input gives
 * the same text for the rows and for the clipboard. Single values are formatted first, then joined
 * into lines, and infoText finally puts labelled blocks together.
 */
#include "ui/settings/log_texts.h"

#include <memory>

#include <QLocale>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "core/records/record.h"

namespace quendrel {

namespace {

// Returns null as soon as an ICU step fails, and logTimeFormat then uses a fixed pattern. The
// status is checked after each step because the objects made so far are unusable once it reports a
// failure.
std::unique_ptr<icu::SimpleDateFormat> makeLogTimeFormat() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale =
        icu::Locale::forLanguageTag(QLocale().bcp47Name().toStdString(), status);
    if (U_FAILURE(status)) return nullptr;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) return nullptr;
    // "Hms" is a skeleton, not a finished pattern: it names the fields, with H for the 24-hour
    // clock, and the generator supplies the order and separators of the locale.
    const icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString::fromUTF8("Hms"), status);
    if (U_FAILURE(status)) return nullptr;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) return nullptr;
    // Fed the local wall-clock time as if it were UTC: Qt knows the local zone, ICU need not.
    format->setTimeZone(*icu::TimeZone::getGMT());
    return format;
}

// Up to 12 significant digits without trailing zeros: 1920.0 becomes "1920" and 1.25 stays "1.25".
QString number(double value) {
    return QString::number(value, 'g', 12);
}

}  // namespace

QString logTimeFormat(const QDateTime& timestamp) {
    // Built on the first call and kept, including a null after a failure, so a later change of the
    // default locale has no effect here.
    static const std::unique_ptr<icu::SimpleDateFormat> format = makeLogTimeFormat();
    const QDateTime local = timestamp.toLocalTime();
    if (!format) return local.toString(QStringLiteral("HH:mm:ss"));
    // Relabels the local clock reading as UTC without converting it. At two hours ahead of UTC,
    // 12:05:09 UTC is 14:05:09 local; that reading is passed on as 14:05:09 UTC, and the GMT
    // formatter prints 14:05:09.
    const auto wallClock =
        static_cast<UDate>(QDateTime(local.date(), local.time(), Qt::UTC).toMSecsSinceEpoch());
    icu::UnicodeString text;
    format->format(wallClock, text);
    // The length is passed because the ICU buffer need not end in a zero.
    return QString::fromUtf16(text.getBuffer(), text.length());
}

QString logLinePrefix(const QDateTime& timestamp) {
    return QLatin1Char('[') + logTimeFormat(timestamp) + QStringLiteral("] ");
}

QString logText(const QList<LogEntry>& entries) {
    QStringList lines;
    lines.reserve(entries.size());
    for (const LogEntry& entry : entries) lines << logLinePrefix(entry.timestamp) + entry.log;
    return lines.join(QLatin1Char('\n'));
}

// Swaps the record's name and outer brackets for braces. Only one closing bracket is cut, so
// "(name: Pad (2))" after the record name becomes "{name: Pad (2)}".
QString settingsText(const SettingsState& settings) {
    QString text = toString(settings);
    const QString head = QLatin1String(SettingsState::recordName) + QLatin1Char('(');
    if (text.startsWith(head)) text.remove(0, head.size());
    if (text.endsWith(QLatin1Char(')'))) text.chop(1);
    return QLatin1Char('{') + text + QLatin1Char('}');
}

QString deviceInformationText(const std::optional<DeviceInformationFields>& fields) {
    if (!fields) return QStringLiteral("-");
    QStringList parts;
    for (const auto& [name, value] : *fields) parts << name + QStringLiteral(": ") + value;
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString displayText(const DisplayInfo& d) {
    // All values go into a single arg call, which replaces the markers in one pass. With chained
    // calls, a display name containing "%3" would itself be filled in.
    return QStringLiteral(
               "{id: %1, name: %2, size: {width: %3, height: %4}, "
               "visiblePosition: {x: %5, y: %6}, "
               "visibleSize: {width: %7, height: %8}, scaleFactor: %9}")
        .arg(QString::number(d.id), d.name, number(d.size.width()), number(d.size.height()),
             number(d.visiblePosition.x()), number(d.visiblePosition.y()),
             number(d.visibleSize.width()), number(d.visibleSize.height()), number(d.scaleFactor));
}

QString displaysText(const QList<DisplayInfo>& displays) {
    QStringList lines;
    for (const DisplayInfo& display : displays) lines << displayText(display);
    return lines.join(QLatin1Char('\n'));
}

QString windowMetricsText(double width, double height, double devicePixelRatio) {
    return QStringLiteral("{size: {width: %1, height: %2}, devicePixelRatio: %3}")
        .arg(number(width), number(height), number(devicePixelRatio));
}

QString ipText(const QList<QString>& ips) {
    return ips.isEmpty() ? QStringLiteral("-") : QStringList(ips).join(QLatin1Char('\n'));
}

QString commandLineText(const QString& executable, const QStringList& arguments) {
    if (arguments.isEmpty()) return executable;
    return executable + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
}

QString osText(const QString& name, const QString& version, const QString& localeName) {
    return name + QLatin1Char('\n') + version + QLatin1Char('\n') + localeName;
}

// Blocks A with 1 and B with 2 give "A\n1\n\nB\n2", with nothing after the last value.
QString infoText(const QList<InfoBlock>& blocks) {
    QStringList parts;
    for (const InfoBlock& block : blocks) parts << block.label + QLatin1Char('\n') + block.value;
    return parts.join(QStringLiteral("\n\n"));
}

}  // namespace quendrel
