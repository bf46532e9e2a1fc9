/*
 * Answers the gallery calls on a system without a gallery by throwing UnavailableError.
 */
#include "core/platform/gallery.h"

namespace quendrel {

QCoro::Task<> Gallery::putImageInAlbum(QString) {
    throw UnavailableError("The gallery is not available on this system", PhoneFacility::gallery);
    // Never reached, but it makes the function a coroutine: the error is then kept in the task and
    // thrown at co_await, not at the call.
    co_return;
}

QCoro::Task<> Gallery::putVideoInAlbum(QString) {
    throw UnavailableError("The gallery is not available on this system", PhoneFacility::gallery);
    co_return;
}

// No coroutine, so the error leaves at the call itself.
void Gallery::openGalleryApp() {
    throw UnavailableError("The gallery app is not available on this system",
                           PhoneFacility::gallery);
}

void Gallery::clearFileCache() {
    throw UnavailableError("The gallery's file cache is not available on this system");
}

void Gallery::clearPickerFiles() {
    throw UnavailableError("The file picker's clean-up is not available on this system");
}

}  // namespace quendrel
