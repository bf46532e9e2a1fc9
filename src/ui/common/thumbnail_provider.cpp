/*
 * Answers Qt Quick's image requests from a shared cache or, on a miss, from a decoding job on the
 * global thread pool. A request unpacks the path that sourceFor() packed into the address and
 * looks it up together with the width; a job stores what it decoded before it answers. Both ways
 * the answer is queued to the response's own thread. One mutex guards the cache's images and its
 * counter, and it is not held while a file is decoded.
 */
#include "ui/common/thumbnail_provider.h"

#include <QImageReader>
#include <QQuickTextureFactory>
#include <QRunnable>
#include <QThreadPool>
#include <QUrl>

namespace quendrel {

namespace {

// Widths of zero or less share one key: -1 and 0 both give "0|/a.jpg". The number stands first, so
// a "|" in the path cannot make two keys alike.
QString keyOf(const QString& path, int width) {
    return QString::number(qMax(width, 0)) + u'|' + path;
}

// Answers one request; the engine deletes it only after `finished`, so the decoding job may
// hold on to it until then.
class ThumbnailResponse : public QQuickImageResponse {
public:
    void deliver(QImage image, QString error) {
        // Both fields are set before the signal, since the engine reads them in answer to it.
        m_image = std::move(image);
        m_error = std::move(error);
        emit finished();
    }
    QQuickTextureFactory* textureFactory() const override {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

private:
    QImage m_image;
    QString m_error;
};

QImage decode(const QString& path, int width, QString& error) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && width > 0 && full.width() > width) {
        // 4000 x 3000 at width 200 becomes 200 x 150. The floor of 1 keeps a very flat picture,
        // such as 10000 x 20, from a height of 0.
        const int height = qMax(1, qRound(double(full.height()) * width / full.width()));
        reader.setScaledSize(QSize(width, height));
    }
    QImage image = reader.read();
    if (image.isNull()) error = reader.errorString();
    return image;
}

}  // namespace

ThumbnailCache::ThumbnailCache(qsizetype maxBytes) : m_images(maxBytes) {}

std::optional<QImage> ThumbnailCache::find(const QString& path, int width) const {
    const QMutexLocker lock(&m_mutex);
    const QImage* image = m_images.object(keyOf(path, width));
    if (!image) return std::nullopt;
    // Copied while the lock is held: the cache owns the object, and a later insert may delete it.
    return *image;
}

void ThumbnailCache::insert(const QString& path, int width, const QImage& image) {
    const QMutexLocker lock(&m_mutex);
    // The cost is in bytes, like the limit given to the constructor. QCache owns the copy and
    // drops it at once if it alone costs more than the limit.
    m_images.insert(keyOf(path, width), new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
}

void ThumbnailCache::clear() {
    const QMutexLocker lock(&m_mutex);
    m_images.clear();
}

QCoro::Task<> ThumbnailCache::precache(QString path) {
    // Width 0 is the key of the picture's own size, so this entry does not serve a request for a
    // positive width.
    if (find(path, 0)) co_return;
    QString error;
    const QImage image = decode(path, 0, error);
    countDecode();
    if (!image.isNull()) insert(path, 0, image);
}

int ThumbnailCache::decodes() const {
    const QMutexLocker lock(&m_mutex);
    return m_decodes;
}

void ThumbnailCache::countDecode() {
    const QMutexLocker lock(&m_mutex);
    ++m_decodes;
}

ThumbnailProvider::ThumbnailProvider(std::shared_ptr<ThumbnailCache> cache)
    : m_cache(std::move(cache)) {}

QString ThumbnailProvider::sourceFor(const QString& path, const QString& version) {
    // The two-argument arg() fills both places in one pass, so a "%2F" in the encoded path is not
    // taken for a place marker.
    QString source =
        QStringLiteral("image://%1/%2")
            .arg(QLatin1String(providerId), QString::fromLatin1(QUrl::toPercentEncoding(path)));
    if (!version.isEmpty()) {
        source += QStringLiteral("?v=") + QString::fromLatin1(QUrl::toPercentEncoding(version));
    }
    return source;
}

QQuickImageResponse* ThumbnailProvider::requestImageResponse(const QString& id,
                                                             const QSize& requestedSize) {
    auto* response = new ThumbnailResponse;
    // The path is written percent-encoded, so a "?" can only start the version.
    const QString path = QUrl::fromPercentEncoding(id.section(u'?', 0, 0).toLatin1());
    const int width = requestedSize.width();
    if (std::optional<QImage> cached = m_cache->find(path, width)) {
        // Not emitted here: the engine connects to the response after this returns.
        QMetaObject::invokeMethod(
            response, [response, image = *cached] { response->deliver(image, QString()); },
            Qt::QueuedConnection);
        return response;
    }
    // The job holds its own share of the cache, which therefore lives until the job ends even if
    // the provider goes first.
    std::shared_ptr<ThumbnailCache> cache = m_cache;
    QThreadPool::globalInstance()->start([response, cache, path, width] {
        QString error;
        QImage image = decode(path, width, error);
        cache->countDecode();
        if (!image.isNull()) cache->insert(path, width, image);
        // Qt Quick takes an empty error string for success, so a null image has to carry some
        // text.
        if (image.isNull() && error.isEmpty()) error = QStringLiteral("Cannot read %1").arg(path);
        // Answered on the response's own thread: whoever waits for `finished` may delete it at
        // once, which must not happen while this thread is still emitting.
        QMetaObject::invokeMethod(
            response, [response, image, error] { response->deliver(image, error); },
            Qt::QueuedConnection);
    });
    return response;
}

}  // namespace quendrel
