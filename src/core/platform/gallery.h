#pragma once

#include <stdexcept>

#include <QString>

#include <qcoro/qcorotask.h>

namespace quendrel {

inline constexpr const char* albumName = "Quendrel";

// The phone facilities this system stands in for, so that the interface can name the missing
// one in the person's language.
enum class PhoneFacility { camera, gallery, other };

// A phone facility this system lacks; the message is for the log.
class UnavailableError : public std::runtime_error {
public:
    explicit UnavailableError(const std::string& message,
                              PhoneFacility facility = PhoneFacility::other)
        : std::runtime_error(message), m_facility(facility) {}
    PhoneFacility facility() const { return m_facility; }

private:
    PhoneFacility m_facility;
};

// Why the gallery refused a file.
enum class GalleryErrorKind { accessDenied, notEnoughSpace, unsupportedFormat, unexpected };

// A failure reported by the gallery service itself.
class GalleryError : public std::runtime_error {
public:
    GalleryError(GalleryErrorKind kind, const std::string& message)
        : std::runtime_error(message), m_kind(kind) {}
    GalleryErrorKind kind() const { return m_kind; }

private:
    GalleryErrorKind m_kind;
};

// The device's gallery and the pickers' own temporary files. Phones have
// them; on this system every call reports that it is not available.
class Gallery {
public:
    virtual ~Gallery() = default;
    virtual QCoro::Task<> putImageInAlbum(QString path);
    virtual QCoro::Task<> putVideoInAlbum(QString path);
    // Brings the device's gallery app to the front.
    virtual void openGalleryApp();
    // The gallery facility's own file cache.
    virtual void clearFileCache();
    // The file picker's own temporary copies.
    virtual void clearPickerFiles();
    // The iOS app-group folder; none here.
    virtual QString appGroupDirectory() const { return QString(); }
};

}  // namespace quendrel
