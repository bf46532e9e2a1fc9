#pragma once

#include <memory>

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QQuickAsyncImageProvider>
#include <QString>

#include "core/platform/image_cache.h"

namespace quendrel {

// Decoded previews by path and width, shared by every request of one provider. A list of
// hundreds of photos scrolls back and forth over the same files; each is decoded once. A width
// of zero or less is the image's own size.
class ThumbnailCache : public ImageCache {
public:
    explicit ThumbnailCache(qsizetype maxBytes = 96 * 1024 * 1024);

    std::optional<QImage> find(const QString& path, int width) const;
    void insert(const QString& path, int width, const QImage& image);
    void clear() override;
    // Decodes `path` at its own size into the cache, here on the event loop.
    QCoro::Task<> precache(QString path) override;
    // How many files were decoded so far (cache misses that read a file).
    int decodes() const;
    void countDecode();

private:
    mutable QMutex m_mutex;
    QCache<QString, QImage> m_images;
    int m_decodes = 0;
};

// "image://thumbnail/<path>[?v=<version>]": the file decoded off the interface thread at the
// requested width (the height follows the picture's proportions); never larger than the file
// itself. A file that cannot be read or decoded answers with an error, which the tile shows as a
// broken image. The version only tells Qt Quick's own image cache, which keeps what it was given
// by address, that a file under the same path is another one.
class ThumbnailProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char* providerId = "thumbnail";

    explicit ThumbnailProvider(std::shared_ptr<ThumbnailCache> cache);

    QQuickImageResponse* requestImageResponse(const QString& id,
                                              const QSize& requestedSize) override;

    // The image source of a file's preview; a new `version` for a file that replaced another
    // under the same path (a received file's history entry, say).
    static QString sourceFor(const QString& path, const QString& version = QString());

private:
    std::shared_ptr<ThumbnailCache> m_cache;
};

}  // namespace quendrel
