#include "net/receive/offer_body.h"

#include <exception>
#include <string>
#include <string_view>

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "core/records/record_json.h"
#include "net/http/request_body.h"

namespace quendrel {

namespace {

// Pure work on the text alone: it may run on any thread.
std::optional<PreUploadRequestDto> parseOffer(const QByteArray& body, qsizetype maxFiles) {
    try {
        OrderedMap<FileDto> files;
        const StreamedMember streamed{
            .name = "files",
            .take =
                [&files, maxFiles](std::string key, Json entry) {
                    if (files.size() >= maxFiles) throw RecordReadError("Too many files");
                    files.insert(QString::fromStdString(key), JsonTraits<FileDto>::fromJson(entry));
                },
        };
        const Json rest =
            parseJson(std::string_view(body.constData(), size_t(body.size())), streamed);
        PreUploadRequestDto offer = fromJson<PreUploadRequestDto>(rest);
        offer.files = std::move(files);
        return offer;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Offers of up to this many bytes are read where they came; a larger one (a
// gallery's "select all" runs to tens of MB, a second of parsing) on a worker
// thread, so that the event loop goes on serving meanwhile.
constexpr qsizetype parsedInPlaceBytes = 256 * 1024;

}  // namespace

QCoro::Task<std::optional<PreUploadRequestDto>> readOfferBody(std::shared_ptr<HttpRequest> request,
                                                              qint64 maxBytes, qsizetype maxFiles) {
    std::optional<QByteArray> read = co_await readWholeBody(std::move(request), maxBytes);
    if (!read) co_return std::nullopt;
    if (read->size() <= parsedInPlaceBytes) co_return parseOffer(*read, maxFiles);
    const QByteArray body = std::move(*read);
    read.reset();
    // Started apart from the co_await: g++ 12 destroys a lambda temporary twice
    // when it is built inside the awaited expression.
    QFuture<std::optional<PreUploadRequestDto>> parsing =
        QtConcurrent::run([body, maxFiles] { return parseOffer(body, maxFiles); });
    co_return co_await parsing;
}

}  // namespace quendrel
