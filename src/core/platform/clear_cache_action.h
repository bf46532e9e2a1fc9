#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace quendrel {

class Gallery;
class ImageCache;

// Removes the temporary copies that pickers and the camera leave behind and
// empties the decoded-image cache. The file work runs on a worker thread;
// the image cache is emptied back on the main loop.
class ClearCacheAction {
public:
    ClearCacheAction(Gallery& gallery, ImageCache& imageCache);

    QCoro::Task<> run();

    // For the owner of the gallery and the image cache, before they go: waits for the worker
    // still using the gallery, and keeps a clearing that ends later off the image cache.
    void detach();

    // The folder this program copies picked files into (inside its own
    // cache folder): the only temporary folder a clearing touches.
    static QString pickerTempDirectory();

    struct Report {
        QStringList infos;
        QStringList warnings;
    };
    // The clean-ups, as the worker runs them.
    static Report clearCache(Gallery& gallery, const QString& tempDirectory);
    // Files directly inside `directory` (links followed).
    static void deleteTempFiles(const QString& directory, Report& report);
    // Files directly inside `directory` whose names do not begin with "."
    // (links not followed); throws when the folder cannot be listed.
    static void deleteAppGroupFiles(const QString& directory, Report& report);

private:
    Gallery& m_gallery;
    ImageCache& m_imageCache;
    QFuture<Report> m_work;
    bool m_detached = false;
};

}  // namespace quendrel
