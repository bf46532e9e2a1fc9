#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string_view>

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include "core/records/record_json.h"
#include "net/http/http_request.h"

namespace quendrel {

// A device's description, a pairing request or a notice: a few hundred
// bytes. Every JSON body from a caller that is not paired has this cap,
// so that all of them together hold little of the server.
inline constexpr qint64 maxSmallJsonBodyBytes = 64 * 1024;

// The whole body, or nothing when it broke off or went past `maxBytes`.
QCoro::Task<std::optional<QByteArray>> readWholeBody(std::shared_ptr<HttpRequest> request,
                                                     qint64 maxBytes);

// The body as the record, or nothing when it could not be read or is not one.
template <Record T>
QCoro::Task<std::optional<T>> readJsonBody(std::shared_ptr<HttpRequest> request,
                                           qint64 maxBytes = maxSmallJsonBodyBytes) {
    const std::optional<QByteArray> read = co_await readWholeBody(std::move(request), maxBytes);
    if (!read) co_return std::nullopt;
    const QByteArray& body = *read;
    try {
        co_return fromJsonText<T>(std::string_view(body.constData(), size_t(body.size())));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

}  // namespace quendrel
