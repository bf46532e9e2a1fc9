#pragma once

#include <stdexcept>

#include <QString>

#include <qcoro/qcorotask.h>

namespace quendrel {

inline constexpr const char* albumName = "Quendrel";

// A phone facility this system lacks.
class UnavailableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device's gallery and the pickers' own temporary files. Phones have
// them; on this system every call reports that it is not available.
class Gallery {
public:
    virtual ~Gallery() = default;
    virtual QCoro::Task<> putImageInAlbum(QString path);
    virtual QCoro::Task<> putVideoInAlbum(QString path);
    // The gallery facility's own file cache.
    virtual void clearFileCache();
    // The file picker's own temporary copies.
    virtual void clearPickerFiles();
    // The iOS app-group folder; none here.
    virtual QString appGroupDirectory() const { return QString(); }
};

}  // namespace quendrel
