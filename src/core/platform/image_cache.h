#pragma once

namespace quendrel {

// The interface's cache of decoded images; the interface provides it, and
// until it does clearing it does nothing.
class ImageCache {
public:
    virtual ~ImageCache() = default;
    // Empties the cache and drops the images in use as well.
    virtual void clear() {}
};

}  // namespace quendrel
