#include "net/receive/offer_body.h"

#include <exception>
#include <string>
#include <string_view>

#include "core/records/record_json.h"
#include "net/server/request_body.h"

namespace quendrel {

QCoro::Task<std::optional<PreUploadRequestDto>> readOfferBody(std::shared_ptr<HttpRequest> request,
                                                              qint64 maxBytes, qsizetype maxFiles) {
    std::optional<QByteArray> read = co_await readWholeBody(std::move(request), maxBytes);
    if (!read) co_return std::nullopt;
    QByteArray body = std::move(*read);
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
        body = QByteArray();
        PreUploadRequestDto offer = fromJson<PreUploadRequestDto>(rest);
        offer.files = std::move(files);
        co_return offer;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

}  // namespace quendrel
