#include "core/security/security_context.h"

#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/decoder.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace quendrel {
namespace {

struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};
struct PKeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct SequenceFree {
    void operator()(ASN1_SEQUENCE_ANY* p) const { sk_ASN1_TYPE_pop_free(p, ASN1_TYPE_free); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PKeyPtr = std::unique_ptr<EVP_PKEY, PKeyFree>;

QByteArray strictBase64(const QString& text) {
    auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    EXPECT_TRUE(decoded) << "not valid base64: " << text.toStdString();
    return decoded ? *decoded : QByteArray();
}

X509Ptr parseCertificate(const QByteArray& der) {
    auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &p, der.size()));
}

// Decodes an RSA private key from the given input form ("PEM" or "DER").
PKeyPtr decodeKey(const QByteArray& bytes, const char* input, const char* structure) {
    EVP_PKEY* key = nullptr;
    OSSL_DECODER_CTX* ctx = OSSL_DECODER_CTX_new_for_pkey(&key, input, structure, "RSA",
                                                          EVP_PKEY_KEYPAIR, nullptr, nullptr);
    if (!ctx) return nullptr;
    auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    auto size = static_cast<std::size_t>(bytes.size());
    OSSL_DECODER_from_data(ctx, &data, &size);
    OSSL_DECODER_CTX_free(ctx);
    return PKeyPtr(key);
}

std::string entryText(const X509_NAME_ENTRY* entry) {
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(entry);
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(data)),
                       ASN1_STRING_length(data));
}

// Key generation is slow enough to do once for all the read-only checks.
class SecurityContextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        before = std::time(nullptr);
        context = createSecurityContext();
        after = std::time(nullptr);
    }
    static void TearDownTestSuite() { context.reset(); }

    static const StoredSecurityContext& ctx() { return *context; }
    static X509Ptr cert() { return parseCertificate(strictBase64(ctx().certificate)); }

    static inline std::optional<StoredSecurityContext> context;
    static inline std::time_t before = 0;
    static inline std::time_t after = 0;
};

TEST_F(SecurityContextTest, FieldsAreBareBase64) {
    using Field = QString StoredSecurityContext::*;
    for (const Field field :
         {&StoredSecurityContext::privateKey, &StoredSecurityContext::certificate}) {
        const QString& value = ctx().*field;
        ASSERT_FALSE(value.isEmpty());
        EXPECT_FALSE(value.contains(QLatin1Char('-')));
        EXPECT_FALSE(value.contains(QLatin1Char('\n')));
        EXPECT_FALSE(value.contains(QLatin1Char('\r')));
        EXPECT_FALSE(strictBase64(value).isEmpty());
    }
}

TEST_F(SecurityContextTest, HashIsTheCertificateFingerprint) {
    static const QRegularExpression hex40(QStringLiteral("^[0-9a-f]{40}$"));
    EXPECT_TRUE(hex40.match(ctx().certificateHash).hasMatch())
        << ctx().certificateHash.toStdString();
    EXPECT_EQ(ctx().certificateHash, certificateFingerprint(ctx().certificate));
    EXPECT_EQ(ctx().certificateHash, certificateFingerprint(certificateToPem(ctx().certificate)));
    EXPECT_EQ(ctx().certificateHash,
              QString::fromLatin1(QCryptographicHash::hash(strictBase64(ctx().certificate),
                                                           QCryptographicHash::Sha1)
                                      .toHex()));
}

TEST_F(SecurityContextTest, FingerprintMatchesOpensslCommand) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(certificateToPem(ctx().certificate).toLatin1());
    file.close();

    QProcess openssl;
    openssl.start(
        QStringLiteral(QUENDREL_OPENSSL_BIN),
        {QStringLiteral("x509"), QStringLiteral("-in"), file.fileName(), QStringLiteral("-noout"),
         QStringLiteral("-fingerprint"), QStringLiteral("-sha1")});
    ASSERT_TRUE(openssl.waitForFinished(60000)) << openssl.errorString().toStdString();
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

    // "SHA1 Fingerprint=AB:CD:..."
    const QString output = QString::fromLatin1(openssl.readAllStandardOutput()).trimmed();
    const qsizetype equals = output.indexOf(QLatin1Char('='));
    ASSERT_GE(equals, 0) << output.toStdString();
    const QString printed = output.mid(equals + 1).remove(QLatin1Char(':')).toLower();
    EXPECT_EQ(printed, ctx().certificateHash);
}

TEST_F(SecurityContextTest, CertificateIsSelfSignedV3WithTheExpectedName) {
    const X509Ptr x = cert();
    ASSERT_TRUE(x);
    EXPECT_EQ(X509_get_version(x.get()), 2);  // v3
    EXPECT_EQ(ASN1_INTEGER_get(X509_get0_serialNumber(x.get())), 1);
    EXPECT_EQ(X509_get_ext_count(x.get()), 0);
    EXPECT_EQ(X509_get_signature_nid(x.get()), NID_sha256WithRSAEncryption);

    const X509_NAME* subject = X509_get_subject_name(x.get());
    EXPECT_EQ(X509_NAME_cmp(subject, X509_get_issuer_name(x.get())), 0);
    EXPECT_EQ(X509_check_issued(x.get(), x.get()), X509_V_OK);

    const struct {
        int nid;
        const char* value;
    } expected[] = {
        {NID_commonName, "Quendrel"},     {NID_organizationName, ""},
        {NID_organizationalUnitName, ""}, {NID_localityName, ""},
        {NID_stateOrProvinceName, ""},    {NID_countryName, ""},
    };
    ASSERT_EQ(X509_NAME_entry_count(subject), static_cast<int>(std::size(expected)));
    for (int i = 0; i < X509_NAME_entry_count(subject); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(subject, i);
        SCOPED_TRACE(OBJ_nid2sn(expected[i].nid));
        EXPECT_EQ(OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry)), expected[i].nid);
        EXPECT_EQ(entryText(entry), expected[i].value);
    }
    EXPECT_STREQ(appName, "Quendrel");
}

TEST_F(SecurityContextTest, CertificateHasRsa2048KeyAndVerifiesWithIt) {
    const X509Ptr x = cert();
    ASSERT_TRUE(x);
    EVP_PKEY* publicKey = X509_get0_pubkey(x.get());
    ASSERT_NE(publicKey, nullptr);
    EXPECT_TRUE(EVP_PKEY_is_a(publicKey, "RSA"));
    EXPECT_EQ(EVP_PKEY_get_bits(publicKey), 2048);
    BIGNUM* e = nullptr;
    ASSERT_TRUE(EVP_PKEY_get_bn_param(publicKey, OSSL_PKEY_PARAM_RSA_E, &e));
    EXPECT_EQ(BN_get_word(e), 65537u);
    BN_free(e);
    EXPECT_EQ(X509_verify(x.get(), publicKey), 1);
}

TEST_F(SecurityContextTest, CertificateIsValidFor7665DaysFromCreation) {
    const X509Ptr x = cert();
    ASSERT_TRUE(x);
    const ASN1_TIME* notBefore = X509_get0_notBefore(x.get());
    const ASN1_TIME* notAfter = X509_get0_notAfter(x.get());
    EXPECT_GE(ASN1_TIME_cmp_time_t(notBefore, before - 1), 0);
    EXPECT_LE(ASN1_TIME_cmp_time_t(notBefore, after + 1), 0);

    int days = 0;
    int seconds = 0;
    ASSERT_TRUE(ASN1_TIME_diff(&days, &seconds, notBefore, notAfter));
    const long long total = days * 86400LL + seconds;
    EXPECT_NEAR(static_cast<double>(total), 7665.0 * 86400.0, 5.0);
}

TEST_F(SecurityContextTest, PrivateKeyIsPkcs1AndMatchesTheCertificate) {
    const QString pem = privateKeyToPem(ctx().privateKey);
    ASSERT_TRUE(pem.startsWith(QLatin1String("-----BEGIN RSA PRIVATE KEY-----\n")));
    const PKeyPtr fromPem = decodeKey(pem.toLatin1(), "PEM", "type-specific");
    ASSERT_TRUE(fromPem) << "PEM does not decode as a PKCS#1 RSA key";

    const QByteArray der = strictBase64(ctx().privateKey);
    const PKeyPtr fromDer = decodeKey(der, "DER", "type-specific");
    ASSERT_TRUE(fromDer) << "DER does not decode as a PKCS#1 RSA key";
    // The decoder also takes PKCS#8 when asked for PKCS#1, so check the shape
    // itself: RSAPrivateKey is a flat SEQUENCE of nine INTEGERs (version 0, n,
    // e, d, p, q, dp, dq, qinv); PKCS#8 would have an AlgorithmIdentifier second.
    auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    const std::unique_ptr<ASN1_SEQUENCE_ANY, SequenceFree> sequence(
        d2i_ASN1_SEQUENCE_ANY(nullptr, &p, der.size()));
    ASSERT_TRUE(sequence);
    EXPECT_EQ(p, reinterpret_cast<const unsigned char*>(der.constData()) + der.size());
    ASSERT_EQ(sk_ASN1_TYPE_num(sequence.get()), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(ASN1_TYPE_get(sk_ASN1_TYPE_value(sequence.get(), i)), V_ASN1_INTEGER) << i;
    }
    EXPECT_EQ(ASN1_INTEGER_get(sk_ASN1_TYPE_value(sequence.get(), 0)->value.integer), 0);

    const X509Ptr x = cert();
    ASSERT_TRUE(x);
    EXPECT_EQ(EVP_PKEY_eq(fromDer.get(), X509_get0_pubkey(x.get())), 1);
    EXPECT_EQ(X509_check_private_key(x.get(), fromDer.get()), 1);
}

TEST_F(SecurityContextTest, ConvertsToQtTypes) {
    const QSslCertificate qtCert = toQSslCertificate(ctx());
    EXPECT_EQ(QString::fromLatin1(qtCert.toDer().toBase64()), ctx().certificate);
    EXPECT_EQ(QString::fromLatin1(qtCert.digest(QCryptographicHash::Sha1).toHex()),
              ctx().certificateHash);
    EXPECT_EQ(qtCert.subjectInfo(QSslCertificate::CommonName), QStringList{"Quendrel"});
    EXPECT_TRUE(qtCert.isSelfSigned());

    const QSslKey qtKey = toQSslKey(ctx());
    EXPECT_EQ(qtKey.algorithm(), QSsl::Rsa);
    EXPECT_EQ(qtKey.type(), QSsl::PrivateKey);
    EXPECT_EQ(qtKey.length(), 2048);
}

TEST(SecurityContext, UnparsableStoredValuesThrow) {
    StoredSecurityContext broken;
    broken.certificate = QStringLiteral("AAAA");
    broken.privateKey = QStringLiteral("AAAA");
    EXPECT_THROW(toQSslCertificate(broken), SecurityContextError);
    EXPECT_THROW(toQSslKey(broken), SecurityContextError);
}

TEST(SecurityContext, EachCallMakesANewIdentity) {
    const StoredSecurityContext first = createSecurityContext();
    const StoredSecurityContext second = createSecurityContext();
    EXPECT_NE(first.certificateHash, second.certificateHash);
    EXPECT_NE(first.privateKey, second.privateKey);
}

TEST(CertificateFingerprint, HashesTheDecodedBytes) {
    // "YWJj" is base64 for "abc".
    const QString abc = QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(certificateFingerprint(QStringLiteral("YWJj")), abc);
    EXPECT_EQ(certificateFingerprint(QStringLiteral("-----BEGIN CERTIFICATE-----\r\nYWJj\r\n"
                                                    "-----END CERTIFICATE-----\r\n")),
              abc);
}

TEST(CertificateFingerprint, RejectsInvalidBase64) {
    for (const char* text : {"YW*j", "YW Jj", "YWJj====", "YWJ\u00e9"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(certificateFingerprint(QString::fromUtf8(text)), SecurityContextError);
    }
}

TEST(StripPemArmor, RemovesArmourAndLineBreaks) {
    const struct {
        const char* pem;
        const char* body;
    } cases[] = {
        {"-----BEGIN X-----\nAB\nCD\n-----END X-----", "ABCD"},
        {"-----BEGIN X-----\r\nAB\r\nCD\r\n-----END X-----\r\n", "ABCD"},
        {"-----BEGIN X-----\nAB\r\nCD\n\n-----END X-----\n", "ABCD"},
        {"\n\nAB\n\nCD\n", "ABCD"},
        {"ABCD", "ABCD"},
        {"-----BEGIN X-----\n-----END X-----", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pem);
        EXPECT_EQ(stripPemArmor(QString::fromLatin1(c.pem)), QString::fromLatin1(c.body));
    }
}

// A base64 body of the given length with varied characters.
QString body(qsizetype length) {
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QString text;
    for (qsizetype i = 0; i < length; ++i) text += alphabet[(i * 7 + i / 64) % 64];
    return text;
}

struct PemForm {
    const char* name;
    QString (*toPem)(const QString&);
    const char* begin;
    const char* end;
    const char* separator;
};

const PemForm pemForms[] = {
    {"certificate", certificateToPem, "-----BEGIN CERTIFICATE-----", "-----END CERTIFICATE-----",
     "\r\n"},
    {"private key", privateKeyToPem, "-----BEGIN RSA PRIVATE KEY-----",
     "-----END RSA PRIVATE KEY-----", "\n"},
};

TEST(PemForms, CutBodyInto64CharacterLines) {
    for (const auto& form : pemForms) {
        SCOPED_TRACE(form.name);
        const QString pem = form.toPem(body(1000));
        const QString head = QString::fromLatin1(form.begin) + QLatin1Char('\n');
        const QString tail = QLatin1Char('\n') + QString::fromLatin1(form.end);
        ASSERT_TRUE(pem.startsWith(head));
        ASSERT_TRUE(pem.endsWith(tail));  // and nothing after the end line

        const QString middle = pem.mid(head.size(), pem.size() - head.size() - tail.size());
        const QStringList lines = middle.split(QLatin1String(form.separator));
        ASSERT_EQ(lines.size(), 16);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].size(), i < 15 ? 64 : 40) << "line " << i;
            EXPECT_FALSE(lines[i].contains(QLatin1Char('\n')));
            EXPECT_FALSE(lines[i].contains(QLatin1Char('\r')));
        }
        EXPECT_EQ(lines.join(QString()), body(1000));
    }
}

TEST(PemForms, ExactLayout) {
    const QString a = body(64);
    const QString b = body(65).mid(64);
    EXPECT_EQ(certificateToPem(a),
              "-----BEGIN CERTIFICATE-----\n" + a + "\n-----END CERTIFICATE-----");
    EXPECT_EQ(certificateToPem(a + b),
              "-----BEGIN CERTIFICATE-----\n" + a + "\r\n" + b + "\n-----END CERTIFICATE-----");
    EXPECT_EQ(privateKeyToPem(a + b), "-----BEGIN RSA PRIVATE KEY-----\n" + a + "\n" + b +
                                          "\n-----END RSA PRIVATE KEY-----");
}

TEST(PemForms, StripPemArmorGivesTheBodyBack) {
    for (const auto& form : pemForms) {
        for (const qsizetype length : {1, 4, 63, 64, 65, 128, 1000, 1624}) {
            SCOPED_TRACE(std::string(form.name) + " of " + std::to_string(length));
            EXPECT_EQ(stripPemArmor(form.toPem(body(length))), body(length));
        }
    }
}

TEST(HashPassword, IsSha1HexOfUtf8) {
    const struct {
        const char* text;
        const char* hash;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"1234", "7110eda4d09e062aa5e4a390b0a572ac0d2c0220"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hashPassword(QString::fromLatin1(c.text)), QString::fromLatin1(c.hash));
    }
}

TEST(HashPassword, UsesUtf8BytesForNonAsciiText) {
    for (const QString& text :
         {QStringLiteral("\u00e9"), QStringLiteral("p\u00e4ss \u20ac \U0001F511")}) {
        const QByteArray utf8 = text.toUtf8();
        const QString expected =
            QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Sha1).toHex());
        EXPECT_EQ(hashPassword(text), expected);
    }
    EXPECT_EQ(QStringLiteral("\u00e9").toUtf8(), QByteArray("\xc3\xa9"));
    // Not the Latin-1 byte e9.
    EXPECT_NE(hashPassword(QStringLiteral("\u00e9")),
              QString::fromLatin1(
                  QCryptographicHash::hash(QByteArray("\xe9"), QCryptographicHash::Sha1).toHex()));
}

}  // namespace
}  // namespace quendrel
