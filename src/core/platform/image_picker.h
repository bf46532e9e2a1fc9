#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

namespace quendrel {

// The phone's camera and gallery pickers. This system has neither: every call reports that it
// is not available (UnavailableError).
class ImagePicker {
public:
    virtual ~ImagePicker() = default;
    // A photo from the rear camera, as the path of the file it was saved to; none when the
    // person took none.
    virtual QCoro::Task<std::optional<QString>> takePhoto();
    // Images or videos from the gallery, as paths; none when the picker was cancelled.
    virtual QCoro::Task<std::optional<QList<QString>>> pickFromGallery(bool videos);
};

}  // namespace quendrel
