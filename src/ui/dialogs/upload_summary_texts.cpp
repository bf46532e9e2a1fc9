/*
 * Turns the raw figures of a finished upload into the translated lines of its summary. make()
 * fills a line for sent or failed files only when its count is above zero, and builds the stats
 * from speed() and durationText().
 */
#include "ui/dialogs/upload_summary_texts.h"

#include "translations.h"
#include "ui/common/formatting.h"

namespace quendrel {

UploadSummaryTexts UploadSummaryTexts::make(const Translations& t, const QString& alias, int sent,
                                            int failed, qint64 totalBytes, qint64 elapsedMs,
                                            const QString& reason) {
    UploadSummaryTexts texts;
    texts.title = alias;
    if (sent > 0) texts.sentLine = t.uploadResults().filesUploadedSuccessfully(sent);
    if (failed > 0) {
        texts.failedLine =
            reason.isEmpty()
                ? t.uploadResults().filesFailedToUpload(failed)
                : t.uploadResults().filesFailedBecause({.n = failed, .reason = reason});
    }
    texts.stats = t.uploadNotices().uploadStats({
        .size = formatFileSize(totalBytes),
        .speed = formatFileSize(speed(totalBytes, elapsedMs)),
        .time = durationText(t, elapsedMs),
    });
    texts.buttonLabel = t.inbox().clearUploadedFiles();
    return texts;
}

qint64 UploadSummaryTexts::speed(qint64 totalBytes, qint64 elapsedMs) {
    if (elapsedMs < 1) return 0;
    // Multiplying before dividing keeps the precision of short uploads: 1500 bytes in 400 ms give
    // 1500000 / 400 = 3750 bytes per second.
    return totalBytes * 1000 / elapsedMs;
}

// Picks the largest unit that is not zero and drops the remainder in milliseconds. For 3725000 ms,
// seconds is 3725, h is 1, m is 125 / 60 = 2 and s is 5; 999 ms stays in milliseconds.
QString UploadSummaryTexts::durationText(const Translations& t, qint64 elapsedMs) {
    const qint64 seconds = elapsedMs / 1000;
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds - 3600 * h) / 60;
    const qint64 s = seconds - 3600 * h - 60 * m;
    if (h >= 1) return t.durations().durationHourMinSec({.h = h, .m = m, .s = s});
    if (m >= 1) return t.durations().durationMinSec({.m = m, .s = s});
    if (seconds < 1) return t.durations().durationMilliseconds(elapsedMs);
    return t.durations().durationSeconds(seconds);
}

}  // namespace quendrel
