#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace quendrel {

// The interface's cache of decoded images; the interface provides it, and
// until it does clearing it does nothing.
class ImageCache {
public:
    virtual ~ImageCache() = default;
    // Empties the cache and drops the images in use as well.
    virtual void clear() {}
    // Decodes the image at `path` (a file or a ":/" resource) at its own size ahead of its
    // first showing; completes once it is in the cache.
    virtual QCoro::Task<> precache(QString path) {
        Q_UNUSED(path);
        co_return;
    }
};

}  // namespace quendrel
