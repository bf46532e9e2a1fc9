/*
 * Writes the text shown under a received file, its size and local time with an optional sender in
 * front, and works out where that file lies on disk. A timestamp goes through ICU formatters that
 * are built when a locale is first asked for and then kept for the life of the process. Where ICU
 * gives no formatter, the date or the time falls back to a fixed ISO pattern.
 */
#include "ui/inbox/history_subtitle.h"

#include <array>
#include <memory>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "core/log/logger.h"
#include "core/state/receive_history_notifier.h"
#include "i18n/locale_settings.h"
#include "ui/common/formatting.h"

namespace quendrel {

namespace {

// A locale's date and time formatters. They format in UTC: the caller hands them the local wall
// clock, which Qt works out, so ICU's own idea of the time zone never matters.
struct TimestampFormatters {
    std::unique_ptr<icu::SimpleDateFormat> date;
    std::unique_ptr<icu::SimpleDateFormat> time;
};

// Null when ICU fails at either step. A skeleton names only the fields wanted; the generator turns
// it into the locale's own order and separators.
std::unique_ptr<icu::SimpleDateFormat> formatterFor(icu::DateTimePatternGenerator& generator,
                                                    const icu::Locale& locale,
                                                    const char* skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern =
        generator.getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
    if (U_FAILURE(status)) return nullptr;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) return nullptr;
    // ICU keeps ownership of the GMT zone and setTimeZone takes a copy of it, so nothing is freed
    // here.
    format->setTimeZone(*icu::TimeZone::getGMT());
    return format;
}

TimestampFormatters makeFormatters(AppLocale appLocale) {
    TimestampFormatters formatters;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale =
        icu::Locale::forLanguageTag(languageTag(appLocale).toStdString(), status);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        U_SUCCESS(status) ? icu::DateTimePatternGenerator::createInstance(locale, status)
                          : nullptr);
    if (!generator || U_FAILURE(status)) {
        Logger(QStringLiteral("Inbox"))
            .warning(QStringLiteral("No date patterns for ") + languageTag(appLocale),
                     QString::fromLatin1(u_errorName(status)));
        // Both pointers are still null here, which formatWith takes as the sign to use the ISO
        // patterns.
        return formatters;
    }
    formatters.date = formatterFor(*generator, locale, "yMd");
    formatters.time = formatterFor(*generator, locale, "jm");
    if (!formatters.date || !formatters.time) {
        Logger(QStringLiteral("Inbox"))
            .warning(QStringLiteral("No date formats for ") + languageTag(appLocale));
    }
    return formatters;
}

// Built once per locale: every visible row of the list asks.
const TimestampFormatters& formattersFor(AppLocale locale) {
    static std::array<std::unique_ptr<TimestampFormatters>, EnumInfo<AppLocale>::names.size()>
        cache;
    auto& slot = cache[static_cast<size_t>(locale)];
    // A failed build fills the slot too, so a locale without patterns is tried and logged only
    // once.
    if (!slot) slot = std::make_unique<TimestampFormatters>(makeFormatters(locale));
    return *slot;
}

// Without ICU's patterns (a locale it lacks data for) the text falls back to ISO forms.
QString formatWith(const icu::SimpleDateFormat* format, const QDateTime& local,
                   const QString& fallback) {
    if (!format) return local.toString(fallback);
    // The local date and time read as if they were UTC.
    const auto wallClock =
        static_cast<UDate>(QDateTime(local.date(), local.time(), Qt::UTC).toMSecsSinceEpoch());
    // Example: 07:08 local at UTC+2 is 05:08 in UTC, but wallClock stands for 07:08 UTC, and the
    // GMT formatter writes that hour unshifted.
    icu::UnicodeString text;
    format->format(wallClock, text);
    return QString::fromUtf16(text.getBuffer(), text.length());
}

}  // namespace

QString formatHistoryTimestamp(const QDateTime& timestamp, AppLocale locale) {
    if (!timestamp.isValid()) return QString();
    const QDateTime local = timestamp.toLocalTime();
    const TimestampFormatters& formatters = formattersFor(locale);
    // Date and time choose their fallback separately, so one may come from ICU while the other is
    // ISO.
    return formatWith(formatters.date.get(), local, QStringLiteral("yyyy-MM-dd")) +
           QLatin1Char(' ') + formatWith(formatters.time.get(), local, QStringLiteral("HH:mm"));
}

QString historyEntrySubtitle(const HistoryEntry& entry, const std::optional<QString>& alias) {
    const QString bullet = QStringLiteral(" \u2022 ");
    QString subtitle = formatFileSize(entry.fileSize) + bullet +
                       formatHistoryTimestamp(entry.timestamp, currentLocale());
    return alias ? *alias + bullet + subtitle : subtitle;
}

// A refused name becomes an empty path, so callers have one value to test for.
QString receivedFilePath(const QString& uploadPath, const QString& fileName) {
    return ReceiveHistoryNotifier::fileInside(uploadPath, fileName).value_or(QString());
}

}  // namespace quendrel
