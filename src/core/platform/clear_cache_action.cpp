/*
 * Clears picker leftovers and cached files on a worker thread, then logs the outcome and empties
 * the image cache once the awaiting coroutine resumes. The worker gets the gallery and a folder
 * path and returns a Report, so it shares no state of the action itself. Failures are collected as
 * warnings rather than ending the run. Detaching waits for the worker and stops the last step.
 */
#include "core/platform/clear_cache_action.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "core/log/logger.h"
#include "core/platform/cross_file_converters.h"
#include "core/platform/gallery.h"
#include "core/platform/image_cache.h"
#include "core/platform/platform.h"

namespace quendrel {

ClearCacheAction::ClearCacheAction(Gallery& gallery, ImageCache& imageCache)
    : m_gallery(gallery), m_imageCache(imageCache) {}

QString ClearCacheAction::pickerTempDirectory() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("picked"));
}

QCoro::Task<> ClearCacheAction::run() {
    // The lambda captures this pointer and the path instead of the action, so the worker never
    // reads members.
    Gallery* gallery = &m_gallery;
    const QString temp = pickerTempDirectory();
    // Started apart from the co_await: g++ 12 destroys a lambda temporary twice
    // when it is built inside the awaited expression.
    m_work = QtConcurrent::run([gallery, temp] { return clearCache(*gallery, temp); });
    QFuture<Report> work = m_work;
    const Report report = co_await work;
    // Logged here rather than on the worker: the log belongs to the main loop.
    const Logger log(QStringLiteral("ClearCacheAction"));
    for (const QString& line : report.infos) log.info(line);
    for (const QString& line : report.warnings) log.warning(line);
    // Checked after the await because detach() may have run meanwhile, and the image cache may
    // then be gone.
    if (!m_detached) m_imageCache.clear();
}

void ClearCacheAction::detach() {
    // The wait below covers only the worker; the rest of run() resumes later and needs this flag
    // to leave m_imageCache alone. If nothing was started, the default future counts as finished
    // and the wait returns at once.
    m_detached = true;
    m_work.waitForFinished();
}

ClearCacheAction::Report ClearCacheAction::clearCache(Gallery& gallery, const QString& temp) {
    Report report;
    QStringList errors;
    // Runs one step and keeps its error text, so a failing step does not stop those after it. Two
    // failures "a" and "b" end up as one warning, "Failed to clear cache: a; b". Only exceptions
    // derived from std::exception are caught.
    const auto attempt = [&](auto&& step) {
        try {
            step();
        } catch (const std::exception& e) {
            errors << QString::fromUtf8(e.what());
        }
    };
    const Platform platform = checkPlatform();
    attempt([&] { gallery.clearPickerFiles(); });
    attempt([&] { gallery.clearFileCache(); });
    if (platform == Platform::android || platform == Platform::ios) {
        attempt([&] { deleteTempFiles(temp, report); });
    }
    if (platform == Platform::ios) {
        attempt([&] {
            const QString group = gallery.appGroupDirectory();
            if (group.isEmpty()) {
                report.warnings << QStringLiteral("Failed to get app group directory");
                // Leaves just this step; errors gathered earlier are still reported below.
                return;
            }
            deleteAppGroupFiles(group, report);
        });
    }
    if (!errors.isEmpty()) {
        report.warnings << QStringLiteral("Failed to clear cache: ") +
                               errors.join(QLatin1String("; "));
    }
    return report;
}

void ClearCacheAction::deleteTempFiles(const QString& directory, Report& report) {
    // Without the Subdirectories flag the iterator does not descend, and a missing folder simply
    // yields no entries.
    QDirIterator entries(directory, QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        const QString path = entries.next();
        QFile file(path);
        if (!file.remove()) {
            report.warnings << QStringLiteral("Failed to delete file: ") + file.errorString();
        }
    }
}

void ClearCacheAction::deleteAppGroupFiles(const QString& directory, Report& report) {
    const QDir dir(directory);
    if (!dir.exists()) {
        // Listing a missing folder would give an empty list that looks like success; the exception
        // lets clearCache report it.
        throw std::runtime_error(QStringLiteral("Cannot list %1").arg(directory).toStdString());
    }
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        // Needed because the Hidden filter above also lists names that begin with a dot.
        if (fileNameFromPath(entry.filePath()).startsWith(QLatin1Char('.'))) continue;
        report.infos << QStringLiteral("Deleting ") + entry.filePath();
        QFile::remove(entry.filePath());
    }
}

}  // namespace quendrel
