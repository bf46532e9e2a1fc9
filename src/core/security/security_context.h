#pragma once

#include <stdexcept>

#include <QSslCertificate>
#include <QSslKey>
#include <optional>

#include <QString>

#include "core/records/stored_security_context.h"

namespace quendrel {

// The display name; also the common name of every device certificate.
inline constexpr const char* appName = "Quendrel";

// Key or certificate generation failed, or a stored value is unusable. The
// message carries OpenSSL's error text where there is one.
class SecurityContextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A fresh RSA-2048 key and a self-signed certificate for it (CN = appName,
// valid for 7665 days from now).
StoredSecurityContext createSecurityContext();

// The base64 body of a PEM text: armour lines and line breaks removed.
QString stripPemArmor(const QString& pem);

// 40 lower-case hex digits of SHA-1 over the certificate's DER bytes. Takes
// bare base64 or PEM; throws SecurityContextError if the base64 is invalid.
QString certificateFingerprint(const QString& certificate);

QString certificateToPem(const QString& bareBase64);
QString privateKeyToPem(const QString& bareBase64);  // PKCS#1 ("RSA PRIVATE KEY")

// 40 lower-case hex digits of SHA-1 over the UTF-8 bytes.
QString hashPassword(const QString& text);

// For the TLS layer; throw SecurityContextError if the stored value does not parse.
QSslCertificate toQSslCertificate(const StoredSecurityContext& context);
QSslKey toQSslKey(const StoredSecurityContext& context);
// The fingerprint of a certificate a peer presented; none when it presented none.
std::optional<QString> presentedFingerprint(const QSslCertificate& certificate);

}  // namespace quendrel
