/*
 * Creates the device's self-signed RSA identity and converts keys and certificates between bare
 * base64, PEM and Qt's SSL types. Creation runs in one direction: key, subject name, certification
 * request, certificate, then the stored text forms. A fingerprint is the SHA-1 of the
 * certificate's DER bytes in hex, whether it is taken from stored text or from a certificate Qt
 * hands over, so the two can be compared directly. OpenSSL failures and stored values that do not
 * parse surface as SecurityContextError.
 */
#include "core/security/security_context.h"

#include <array>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include <QStringList>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/encoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace quendrel {

namespace {

constexpr int keyBits = 2048;
// 7665 days is 21 times 365, so leap days make the certificate end a few days short of 21 calendar
// years.
constexpr long validityDays = 7665;
constexpr qsizetype pemLineLength = 64;

// Turns an OpenSSL free function into a deleter type without state. An `Owned` pointer therefore
// releases its object on every exit, including the throws between steps.
template <auto free>
struct Free {
    template <typename T>
    void operator()(T* p) const {
        free(p);
    }
};
template <typename T, auto free>
using Owned = std::unique_ptr<T, Free<free>>;

using PKey = Owned<EVP_PKEY, EVP_PKEY_free>;

// Drains OpenSSL's error queue into the message, so the caller sees why.
[[noreturn]] void throwOpenSslError(const char* what) {
    std::string message = what;
    // Each call removes the oldest queued error, so the message lists causes in the order they
    // arose and the queue is empty afterwards. Text longer than the buffer is cut but still
    // terminated.
    while (const unsigned long code = ERR_get_error()) {
        std::array<char, 256> text{};
        ERR_error_string_n(code, text.data(), text.size());
        message += ": ";
        message += text.data();
    }
    throw SecurityContextError(message);
}

PKey generateKey() {
    Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    Owned<BIGNUM, BN_free> exponent(BN_new());
    if (!ctx || !exponent || !BN_set_word(exponent.get(), RSA_F4))
        throwOpenSslError("cannot prepare RSA key generation");
    // These calls can return negative values as well as 0 on failure, so the test is `<= 0`; a
    // plain `!` would miss the negative ones. Init has to come before the parameters are set.
    if (EVP_PKEY_keygen_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), keyBits) <= 0 ||
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), exponent.get()) <= 0)
        throwOpenSslError("cannot set up RSA key generation");
    EVP_PKEY* key = nullptr;
    // The raw pointer is wrapped only after success. From then on the returned PKey is the sole
    // owner.
    if (EVP_PKEY_generate(ctx.get(), &key) <= 0) throwOpenSslError("cannot generate RSA key");
    return PKey(key);
}

// CN carries the name; the other attributes are present but empty, which the
// MBSTRING helpers would refuse (C must be two characters), so each entry gets
// its ASN.1 string type explicitly.
Owned<X509_NAME, X509_NAME_free> subjectName() {
    struct Attribute {
        int nid;
        int type;
        const char* value;
    };
    const std::array attributes{
        Attribute{NID_commonName, V_ASN1_UTF8STRING, appName},
        Attribute{NID_organizationName, V_ASN1_UTF8STRING, ""},
        Attribute{NID_organizationalUnitName, V_ASN1_UTF8STRING, ""},
        Attribute{NID_localityName, V_ASN1_UTF8STRING, ""},
        Attribute{NID_stateOrProvinceName, V_ASN1_UTF8STRING, ""},
        Attribute{NID_countryName, V_ASN1_PRINTABLESTRING, ""},
    };
    Owned<X509_NAME, X509_NAME_free> name(X509_NAME_new());
    if (!name) throwOpenSslError("cannot create certificate name");
    for (const auto& attribute : attributes) {
        // The length is passed explicitly, so an empty value creates an entry of length 0 instead
        // of being skipped.
        Owned<X509_NAME_ENTRY, X509_NAME_ENTRY_free> entry(
            X509_NAME_ENTRY_create_by_NID(nullptr, attribute.nid, attribute.type,
                                          reinterpret_cast<const unsigned char*>(attribute.value),
                                          static_cast<int>(std::strlen(attribute.value))));
        // add_entry copies the entry.
        if (!entry || !X509_NAME_add_entry(name.get(), entry.get(), -1, 0))
            throwOpenSslError("cannot build certificate name");
    }
    return name;
}

// The request only carries the subject and public key over to selfSign and is dropped afterwards.
// Signing comes last because the signature covers the fields set before it.
Owned<X509_REQ, X509_REQ_free> makeRequest(EVP_PKEY* key, const X509_NAME* subject) {
    Owned<X509_REQ, X509_REQ_free> request(X509_REQ_new());
    if (!request || !X509_REQ_set_version(request.get(), X509_REQ_VERSION_1) ||
        !X509_REQ_set_subject_name(request.get(), subject) ||
        !X509_REQ_set_pubkey(request.get(), key) ||
        X509_REQ_sign(request.get(), key, EVP_sha256()) <= 0)
        throwOpenSslError("cannot create certification request");
    return request;
}

Owned<X509, X509_free> selfSign(X509_REQ* request, EVP_PKEY* key) {
    Owned<X509, X509_free> cert(X509_new());
    // One instant for both ends, so the validity is exactly the intended length.
    std::time_t now = std::time(nullptr);  // X509_time_adj_ex takes it non-const
    // Borrowed from the request, which must outlive its use here; the certificate's setters make
    // their own copies.
    const X509_NAME* name = X509_REQ_get_subject_name(request);
    // The short-circuit chain matters: a null certificate stops it before any setter runs. Subject
    // and issuer get the same name, as self-signing requires, and the signature comes last so that
    // it covers every field.
    if (!cert || !X509_set_version(cert.get(), X509_VERSION_3) ||
        !ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1) ||
        !X509_set_subject_name(cert.get(), name) || !X509_set_issuer_name(cert.get(), name) ||
        !X509_set_pubkey(cert.get(), X509_REQ_get0_pubkey(request)) ||
        !X509_time_adj_ex(X509_getm_notBefore(cert.get()), 0, 0, &now) ||
        !X509_time_adj_ex(X509_getm_notAfter(cert.get()), validityDays, 0, &now) ||
        X509_sign(cert.get(), key, EVP_sha256()) <= 0)
        throwOpenSslError("cannot create certificate");
    return cert;
}

QString certificatePem(X509* cert) {
    Owned<BIO, BIO_free> bio(BIO_new(BIO_s_mem()));
    if (!bio || !PEM_write_bio_X509(bio.get(), cert))
        throwOpenSslError("cannot encode certificate");
    char* data = nullptr;
    // `data` points into the BIO's own buffer. The text has to be copied out before `bio` is
    // released at the end of the function.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QString::fromLatin1(data, size);
}

// "type-specific" is what makes the RSA encoder write PKCS#1 rather than PKCS#8.
QString privateKeyPem(EVP_PKEY* key) {
    Owned<OSSL_ENCODER_CTX, OSSL_ENCODER_CTX_free> ctx(
        OSSL_ENCODER_CTX_new_for_pkey(key, EVP_PKEY_KEYPAIR, "PEM", "type-specific", nullptr));
    // A context can be created even if no encoder matches the requested format, so the count needs
    // its own check.
    if (!ctx || OSSL_ENCODER_CTX_get_num_encoders(ctx.get()) == 0)
        throwOpenSslError("no PKCS#1 encoder for the private key");
    unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!OSSL_ENCODER_to_data(ctx.get(), &data, &size))
        throwOpenSslError("cannot encode private key");
    const QString pem =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The encoder allocated this buffer because `data` was null, so it must be freed here. It is
    // wiped first because it holds the private key.
    OPENSSL_clear_free(data, size);
    return pem;
}

// Returns 40 lower-case hex characters, two for each of the 20 digest bytes. The array has room
// for OpenSSL's largest digest, and `size` limits the conversion to the bytes actually written.
QString sha1Hex(const QByteArray& bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (!EVP_Digest(bytes.constData(), static_cast<std::size_t>(bytes.size()), digest.data(), &size,
                    EVP_sha1(), nullptr))
        throwOpenSslError("cannot compute SHA-1");
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest.data()), size).toHex());
}

QString toPem(const QString& bareBase64, const char* label, const char* separator) {
    QStringList pieces;
    // Cuts the text into PEM lines: 150 characters become pieces of 64, 64 and 22.
    for (qsizetype i = 0; i < bareBase64.size(); i += pemLineLength)
        pieces.append(bareBase64.mid(i, pemLineLength));
    // The separator goes only between body pieces. The lines next to the BEGIN and END markers
    // always use a plain newline, and nothing follows the END line.
    return QStringLiteral("-----BEGIN %1-----\n").arg(QLatin1String(label)) +
           pieces.join(QLatin1String(separator)) +
           QStringLiteral("\n-----END %1-----").arg(QLatin1String(label));
}

}  // namespace

StoredSecurityContext createSecurityContext() {
    // The error queue belongs to the current thread and is shared with other OpenSSL users on it.
    ERR_clear_error();  // leftovers from elsewhere would end up in our messages
    const PKey key = generateKey();
    const auto name = subjectName();
    const auto request = makeRequest(key.get(), name.get());
    const auto cert = selfSign(request.get(), key.get());

    const QString certPem = certificatePem(cert.get());
    StoredSecurityContext context;
    context.certificateHash = certificateFingerprint(certPem);
    context.privateKey = stripPemArmor(privateKeyPem(key.get()));
    context.certificate = stripPemArmor(certPem);
    return context;
}

// Accepts CRLF or LF line ends. Text that is already bare base64 has no marker lines and comes
// through unchanged, so callers may pass either form.
QString stripPemArmor(const QString& pem) {
    QString body;
    const QStringList lines =
        QString(pem).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (!line.isEmpty() && !line.startsWith(QLatin1String("-----"))) body += line;
    }
    return body;
}

QString certificateFingerprint(const QString& certificate) {
    // Strict decoding matters here: the lenient default skips invalid characters, and damaged text
    // would then get a fingerprint of its own instead of an error.
    const auto decoded = QByteArray::fromBase64Encoding(stripPemArmor(certificate).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw SecurityContextError("certificate is not valid base64");
    return sha1Hex(*decoded);
}

QString certificateToPem(const QString& bareBase64) {
    return toPem(bareBase64, "CERTIFICATE", "\r\n");
}

QString privateKeyToPem(const QString& bareBase64) {
    // The label has to match the contents: this one announces PKCS#1, the form that privateKeyPem
    // writes.
    return toPem(bareBase64, "RSA PRIVATE KEY", "\n");
}

// Hashes the UTF-8 bytes without trimming or changing case, so "Abc" and "abc " give different
// results. A different encoding or digest would stop earlier hashes from matching.
QString hashPassword(const QString& text) {
    return sha1Hex(text.toUtf8());
}

QSslCertificate toQSslCertificate(const StoredSecurityContext& context) {
    QSslCertificate cert(certificateToPem(context.certificate).toLatin1(), QSsl::Pem);
    // Qt's constructor does not throw on bad input but leaves a null certificate, which is turned
    // into an error here. toQSslKey does the same for the key.
    if (cert.isNull()) throw SecurityContextError("stored certificate does not parse");
    return cert;
}

QSslKey toQSslKey(const StoredSecurityContext& context) {
    QSslKey key(privateKeyToPem(context.privateKey).toLatin1(), QSsl::Rsa, QSsl::Pem,
                QSsl::PrivateKey);
    if (key.isNull()) throw SecurityContextError("stored private key does not parse");
    return key;
}

// A null certificate gives no fingerprint at all, so it cannot be mistaken for the hash of some
// certificate. Otherwise the result has the same form as `certificateHash`.
std::optional<QString> presentedFingerprint(const QSslCertificate& certificate) {
    if (certificate.isNull()) return std::nullopt;
    return sha1Hex(certificate.toDer());
}

}  // namespace quendrel
