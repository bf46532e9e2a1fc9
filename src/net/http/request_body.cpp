/*
 * Turns the RequestBodyError of a failed read into an empty result; any other exception still
 * reaches the awaiting caller.
 */
#include "net/http/request_body.h"

namespace quendrel {

QCoro::Task<std::optional<QByteArray>> readWholeBody(std::shared_ptr<HttpRequest> request,
                                                     qint64 maxBytes) {
    try {
        co_return co_await request->readBody(maxBytes);
    } catch (const RequestBodyError&) {
        co_return std::nullopt;
    }
}

}  // namespace quendrel
