/*
 * Turns a ClientRequest into the bytes for the wire and runs it on one ClientExchange, or on a
 * second when the first may be retried. The settings are built once in the constructor and copied
 * into each request, so a request does not depend on the client that sent it. A request passes
 * through prepare, which checks the address, settles the body and its length, filters the headers
 * and serializes the head; run then awaits the exchange. Problems found while preparing are thrown
 * as RequestError of kind other, before any exchange starts.
 */
#include "net/client/http_client.h"

#include <QUrl>

#include "core/security/security_context.h"
#include "net/client/client_exchange.h"
#include "net/client/request_head.h"

namespace quendrel {

namespace {

RequestError preparationError(const QString& message) {
    return RequestError(RequestError::Kind::other, message);
}

bool named(const QByteArray& name, const char* wanted) {
    return name.compare(wanted, Qt::CaseInsensitive) == 0;
}

ClientSettings makeSettings(std::chrono::milliseconds timeout,
                            const StoredSecurityContext& identity,
                            std::optional<std::chrono::milliseconds> answerLimit,
                            qint64 maxAnswerBytes) {
    ClientSettings settings;
    settings.timeout = timeout;
    settings.answerLimit = answerLimit;
    settings.maxAnswerBytes = maxAnswerBytes;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setCaCertificates({});
    // The peer check judges the certificate once the handshake is done.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // A certificate or key that cannot be converted leaves its message in the settings instead of
    // throwing from the constructor; run raises it before it prepares anything.
    try {
        tls.setLocalCertificate(toQSslCertificate(identity));
        tls.setPrivateKey(toQSslKey(identity));
    } catch (const std::exception& e) {
        settings.identityError = QString::fromUtf8(e.what());
    }
    settings.tls = tls;
    return settings;
}

PreparedRequest prepare(ClientRequest request) {
    // Strict parsing makes a malformed address invalid, where QUrl's tolerant mode would try to
    // repair it.
    const QUrl url(request.url, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        throw preparationError(QStringLiteral("Not an https address"));
    const int port = url.port(443);

    PreparedRequest prepared;
    prepared.host = url.host();
    prepared.port = quint16(port);
    prepared.peer = request.peer;
    prepared.cancelToken = std::move(request.cancelToken);
    prepared.onProgress = std::move(request.onProgress);
    prepared.headRequest = request.method == "HEAD";
    prepared.connection = std::move(request.connection);
    prepared.stallLimit = request.stallLimit;

    // The request line takes the path in encoded form, so "/a b" goes out as "/a%20b", and it may
    // not be empty. A fragment is left out.
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    // QUrl gives an IPv6 literal without its brackets; they are put back so that the colon before
    // the port stays distinct from those of the address.
    QByteArray host =
        prepared.host.contains(u':') ? '[' + prepared.host.toUtf8() + ']' : prepared.host.toUtf8();
    host += ':' + QByteArray::number(port);

    QByteArray inlineBody;
    // Stays unset only for a GET or HEAD without a body, and then no Content-Length is written.
    std::optional<qint64> contentLength;
    HttpHeaders headers;
    const bool isJson = std::holds_alternative<Json>(request.body) ||
                        std::holds_alternative<JsonText>(request.body);
    if (const Json* json = std::get_if<Json>(&request.body)) {
        // dump throws when a string in the message is not valid UTF-8.
        try {
            inlineBody = QByteArray::fromStdString(json->dump());
        } catch (const std::exception& e) {
            throw preparationError(QStringLiteral("Cannot write the request body: ") +
                                   QString::fromUtf8(e.what()));
        }
    } else if (const JsonText* written = std::get_if<JsonText>(&request.body)) {
        inlineBody = written->text;
    }
    if (isJson) {
        contentLength = inlineBody.size();
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    } else if (auto* stream = std::get_if<ByteStreamBody>(&request.body)) {
        if (!stream->nextChunk || stream->length < 0)
            throw preparationError(QStringLiteral("The request has no body to send"));
        contentLength = stream->length;
        // Copies of a PreparedRequest share this one stream, so whatever a first attempt read is
        // gone for the second unless rewind brings it back.
        prepared.stream = std::make_shared<ByteStreamBody>(std::move(*stream));
    } else if (request.method != "GET" && request.method != "HEAD") {
        // A POST without a body states a length of 0, so the peer knows that nothing follows the
        // head.
        contentLength = 0;
    }
    prepared.bodyLength = contentLength.value_or(0);

    for (auto& [name, value] : request.headers) {
        if (named(name, "content-length")) {
            bool ok = false;
            // The caller's own length is only checked, then dropped, as the serializer writes the
            // header itself: for a 12-byte body "12" passes and "13" throws. Text that is no
            // number converts to 0 and would match an empty body, hence the look at ok.
            if (value.trimmed().toLongLong(&ok) != prepared.bodyLength || !ok)
                throw preparationError(
                    QStringLiteral("The Content-Length header does not match the body"));
            continue;
        }
        // These are written by serializeRequestHead or follow from the body, and a second copy
        // could contradict the first. A byte stream keeps the caller's Content-Type, since none is
        // set for it here.
        if (named(name, "host") || named(name, "connection") || named(name, "transfer-encoding") ||
            (isJson && named(name, "content-type")))
            continue;
        headers.append({std::move(name), std::move(value)});
    }

    prepared.bytes = serializeRequestHead(request.method, target, host, headers, contentLength,
                                          prepared.connection != nullptr);
    // Measured before the inline body is appended, so it marks where the head ends within bytes.
    prepared.headSize = prepared.bytes.size();
    prepared.bytes += inlineBody;
    return prepared;
}

// Free of the client, so the request needs nothing of it once started.
QCoro::Task<ClientResponse> run(ClientSettings settings, ClientRequest request) {
    if (!settings.identityError.isEmpty())
        throw preparationError(QStringLiteral("This device's certificate cannot be used: ") +
                               settings.identityError);
    PreparedRequest prepared = prepare(std::move(request));
    // Copied first, because start takes the original by move.
    PreparedRequest again = prepared;
    // Held in a variable because mayRetry is asked of it after the await has thrown.
    ClientExchange::Awaiter first = ClientExchange::start(settings, std::move(prepared));
    try {
        ClientResponse response = co_await first;
        co_return response;
    } catch (const RequestError&) {
        // A peer may close a kept connection without saying so, or its idle
        // limit may end it just as the next request goes out. Only a request
        // that had not left whole goes once more, on a new connection: one the
        // peer may have read (an upload whose token it has spent) is not sent
        // twice, and its failure stands.
        const bool rewound = !again.stream || (again.stream->rewind && again.stream->rewind());
        if (!first.mayRetry() || !rewound) throw;
    }
    // Stands outside the handler because C++ allows no co_await inside a catch block. A failure
    // here reaches the caller; there is no third attempt.
    ClientExchange::Awaiter second = ClientExchange::start(settings, std::move(again));
    ClientResponse response = co_await second;
    co_return response;
}

}  // namespace

HttpClient::HttpClient(std::chrono::milliseconds timeout, const StoredSecurityContext& identity,
                       std::optional<std::chrono::milliseconds> answerLimit, qint64 maxAnswerBytes)
    : m_settings(makeSettings(timeout, identity, answerLimit, maxAnswerBytes)) {}

QCoro::Task<ClientResponse> HttpClient::send(ClientRequest request) const {
    return run(m_settings, std::move(request));
}

std::shared_ptr<const HttpClient> createHttpClient(
    std::chrono::milliseconds timeout, const StoredSecurityContext& identity,
    std::optional<std::chrono::milliseconds> answerLimit, qint64 maxAnswerBytes) {
    return std::make_shared<const HttpClient>(timeout, identity, answerLimit, maxAnswerBytes);
}

}  // namespace quendrel
