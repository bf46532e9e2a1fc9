/*
 * Answers both picker calls with UnavailableError, naming the facility that is missing.
 */
#include "core/platform/image_picker.h"

#include "core/platform/gallery.h"

namespace quendrel {

QCoro::Task<std::optional<QString>> ImagePicker::takePhoto() {
    throw UnavailableError("The camera is not available on this system", PhoneFacility::camera);
    // Unreachable, but needed to make this a coroutine, so that the error reaches whoever awaits
    // the task.
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<QString>>> ImagePicker::pickFromGallery(bool) {
    throw UnavailableError("The gallery is not available on this system", PhoneFacility::gallery);
    co_return std::nullopt;
}

}  // namespace quendrel
