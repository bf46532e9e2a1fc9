#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/records/wire_messages.h"
#include "net/http/http_request.h"

namespace quendrel {

// The offer in a pre-upload's body, or nothing when the body broke off, went
// past `maxBytes`, is not an offer or lists more than `maxFiles` files. Its
// files are read one by one as the text is parsed, so that the tree of one
// file at a time is all that stands beside the records.
QCoro::Task<std::optional<PreUploadRequestDto>> readOfferBody(std::shared_ptr<HttpRequest> request,
                                                              qint64 maxBytes, qsizetype maxFiles);

}  // namespace quendrel
