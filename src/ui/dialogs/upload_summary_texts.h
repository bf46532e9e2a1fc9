#pragma once

#include <QString>
#include <QtGlobal>

namespace quendrel {

class Translations;

// What the upload summary sheet shows, worked out here so that the sheet only lays it out.
struct UploadSummaryTexts {
    QString title;
    QString sentLine;    // empty: nothing was sent, no line
    QString failedLine;  // empty: nothing failed, no line; with the reason when one is given
    QString stats;       // size, time and speed, one per line
    QString buttonLabel;

    static UploadSummaryTexts make(const Translations& t, const QString& alias, int sent,
                                   int failed, qint64 totalBytes, qint64 elapsedMs,
                                   const QString& reason = {});

    // Bytes per second, 0 for a duration under 1 ms.
    static qint64 speed(qint64 totalBytes, qint64 elapsedMs);
    static QString durationText(const Translations& t, qint64 elapsedMs);
};

}  // namespace quendrel
