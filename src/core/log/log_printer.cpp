#include "core/log/log_printer.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include "core/log/local_clock.h"
#include "core/log/printable_text.h"

namespace quendrel {

namespace {

// As "%0<digits>d" would.
void appendDigits(QString& text, int value, int digits) {
    const int limit = digits == 2 ? 100 : digits == 3 ? 1000 : 10000;
    if (digits > 4 || value < 0 || value >= limit) {
        text.append(QString::asprintf("%0*d", digits, value));
        return;
    }
    char16_t buffer[4];
    for (int i = digits - 1; i >= 0; --i) {
        buffer[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    text.append(QStringView(buffer, digits));
}

// "[INFO]", right-aligned in nine characters.
void appendLogLevel(QString& text, LogLevel level) {
    const char* const name = logLevelName(level);
    for (qsizetype pad = 9 - 2 - qsizetype(std::strlen(name)); pad > 0; --pad) text.append(u' ');
    text.append(u'[').append(QLatin1String(name)).append(u']');
}

}  // namespace

QString formatLogTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // floor, not a cast: times before 1970 keep a non-negative fraction.
    const auto wholeSeconds = floor<seconds>(time);
    const auto micros = duration_cast<microseconds>(time - wholeSeconds).count();
    const std::time_t t = system_clock::to_time_t(wholeSeconds);
    const std::tm local = LocalClock::localTime(t);
    // Put together by hand: formatting it took longer than the rest of a line's way out.
    QString text;
    text.reserve(26);
    appendDigits(text, local.tm_year + 1900, 4);
    text.append(u'-');
    appendDigits(text, local.tm_mon + 1, 2);
    text.append(u'-');
    appendDigits(text, local.tm_mday, 2);
    text.append(u' ');
    appendDigits(text, local.tm_hour, 2);
    text.append(u':');
    appendDigits(text, local.tm_min, 2);
    text.append(u':');
    appendDigits(text, local.tm_sec, 2);
    text.append(u'.');
    appendDigits(text, static_cast<int>(micros / 1000), 3);
    if (micros % 1000 != 0) appendDigits(text, static_cast<int>(micros % 1000), 3);
    return text;
}

QString formatLogLevel(LogLevel level) {
    QString text;
    appendLogLevel(text, level);
    return text;
}

QStringList formatLogRecord(const LogRecord& record) {
    QStringList lines;
    const QString time = formatLogTime(record.time);
    const QString message = printableText(record.message);
    QString line;
    line.reserve(time.size() + 12 + record.loggerName.size() + message.size());
    line.append(time).append(u' ');
    appendLogLevel(line, record.level);
    line.append(QLatin1String(" ["));
    line.append(record.loggerName).append(QLatin1String("] ")).append(message);
    lines.append(std::move(line));
    // Errors often carry a peer's text too; a stack trace is ours, line by line.
    if (record.error) lines.append(printableText(*record.error));
    if (record.stackTrace) lines.append(*record.stackTrace);
    return lines;
}

void flushStandardOutputSoon() {
    // The dispatcher that flushes; another one (a new application) is hooked again.
    static QPointer<QAbstractEventDispatcher> hooked;
    QCoreApplication* const app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        std::fflush(stdout);
        return;
    }
    QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        std::fflush(stdout);
        return;
    }
    if (hooked == dispatcher) return;
    hooked = dispatcher;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                     [] { std::fflush(stdout); });
}

void printLogRecord(const LogRecord& record) {
    for (const QString& line : formatLogRecord(record)) {
        QByteArray bytes = line.toUtf8();
        // Stack traces often end with their own line break; don't add a blank line.
        if (!bytes.endsWith('\n')) bytes.append('\n');
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    }
    // A warning may come just before the end of the program: it goes out at once.
    if (logLevelValue(record.level) >= logLevelValue(LogLevel::warning)) {
        std::fflush(stdout);
    } else {
        flushStandardOutputSoon();
    }
}

}  // namespace quendrel
