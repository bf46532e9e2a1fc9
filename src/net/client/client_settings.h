#pragma once

#include <chrono>
#include <optional>

#include <QSslConfiguration>
#include <QString>

namespace quendrel {

// What a client gives each of its requests.
struct ClientSettings {
    // This device's certificate and key, no trusted authority, and no
    // verification by the TLS layer: the peer check decides.
    QSslConfiguration tls;
    // Bounds connecting (TCP and TLS), and separately sending the request
    // with its body.
    std::chrono::milliseconds timeout{0};
    // Bounds waiting for the answer once the request is sent; none waits as
    // long as the peer keeps the connection.
    std::optional<std::chrono::milliseconds> answerLimit;
    // Answers with a longer body are refused.
    qint64 maxAnswerBytes = 8 * 1024 * 1024;
    // Why this device's identity cannot be used, when it cannot; every
    // request then fails with it.
    QString identityError;
};

}  // namespace quendrel
