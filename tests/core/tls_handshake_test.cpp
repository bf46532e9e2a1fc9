#include <QEventLoop>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/security/security_context.h"

namespace quendrel {
namespace {

QString fingerprintOf(const QSslCertificate& cert) {
    if (cert.isNull()) return {};
    return certificateFingerprint(QString::fromLatin1(cert.toDer().toBase64()));
}

QSslConfiguration identityConfiguration(const StoredSecurityContext& identity) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(toQSslCertificate(identity));
    config.setPrivateKey(toQSslKey(identity));
    config.setProtocol(QSsl::TlsV1_2OrLater);
    return config;
}

struct Outcome {
    bool serverEncrypted = false;
    bool clientEncrypted = false;
    bool clientFailed = false;
    bool serverFailed = false;
    QString serverSawClient;  // fingerprint of the certificate the client presented
    QString clientSawServer;  // fingerprint of the certificate the server presented
    QList<QSslError::SslError> clientIgnored;
};

// Server with `server`'s identity asks for a client certificate; a client with
// `client`'s identity connects and accepts the server only if its certificate
// has the pinned fingerprint. Runs until both sides are encrypted or the client
// has given up (under TLS 1.3 the server may already count itself encrypted
// by then, so that is not part of the outcome the caller should rely on).
Outcome handshake(const StoredSecurityContext& server, const StoredSecurityContext& client,
                  const QString& pinnedServerFingerprint) {
    Outcome outcome;
    QEventLoop loop;

    QSslServer listener;
    QSslConfiguration serverConfig = identityConfiguration(server);
    // Self-signed peers: the server takes any certificate and the caller
    // decides by its fingerprint.
    serverConfig.setPeerVerifyMode(QSslSocket::QueryPeer);
    listener.setSslConfiguration(serverConfig);
    EXPECT_TRUE(listener.listen(QHostAddress::LocalHost, 0))
        << listener.errorString().toStdString();

    QSslSocket socket;
    socket.setSslConfiguration(identityConfiguration(client));
    socket.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Device certificates are named after the app, not the host.
    socket.setPeerVerifyName(QString::fromLatin1(appName));

    const auto finishIfDone = [&] {
        if ((outcome.serverEncrypted && outcome.clientEncrypted) || outcome.clientFailed ||
            outcome.serverFailed)
            loop.quit();
    };

    // QSslServer hands out a connection only once its handshake has finished.
    QObject::connect(&listener, &QTcpServer::pendingConnectionAvailable, &loop, [&] {
        auto* accepted = qobject_cast<QSslSocket*>(listener.nextPendingConnection());
        if (!accepted) return;
        outcome.serverEncrypted = accepted->isEncrypted();
        outcome.serverSawClient = fingerprintOf(accepted->peerCertificate());
        finishIfDone();
    });
    QObject::connect(&listener, &QSslServer::errorOccurred, &loop, [&] {
        if (!outcome.serverEncrypted) outcome.serverFailed = true;
        finishIfDone();
    });

    QObject::connect(&socket, &QSslSocket::sslErrors, &loop, [&](const QList<QSslError>& errors) {
        outcome.clientSawServer = fingerprintOf(socket.peerCertificate());
        if (outcome.clientSawServer != pinnedServerFingerprint) return;  // refuse
        // The pin stands in for a CA, so being self-signed is the one thing
        // it excuses.
        for (const QSslError& error : errors) {
            if (error.error() != QSslError::SelfSignedCertificate) return;
        }
        for (const QSslError& error : errors) outcome.clientIgnored.append(error.error());
        socket.ignoreSslErrors(errors);
    });
    QObject::connect(&socket, &QSslSocket::encrypted, &loop, [&] {
        outcome.clientEncrypted = true;
        outcome.clientSawServer = fingerprintOf(socket.peerCertificate());
        finishIfDone();
    });
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, [&] {
        if (!outcome.clientEncrypted) outcome.clientFailed = true;
        finishIfDone();
    });

    // Only a safety net against a hang; the checks are on the outcome.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    socket.connectToHostEncrypted(QHostAddress(QHostAddress::LocalHost).toString(),
                                  listener.serverPort());
    loop.exec();
    socket.abort();
    return outcome;
}

class TlsHandshakeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        a = createSecurityContext();
        b = createSecurityContext();
        c = createSecurityContext();
    }
    void SetUp() override { ASSERT_TRUE(QSslSocket::supportsSsl()); }

    static inline StoredSecurityContext a;
    static inline StoredSecurityContext b;
    static inline StoredSecurityContext c;
};

TEST_F(TlsHandshakeTest, MutualHandshakeShowsEachSideThePeersFingerprint) {
    const Outcome outcome = handshake(a, b, a.certificateHash);
    ASSERT_TRUE(outcome.clientEncrypted);
    ASSERT_TRUE(outcome.serverEncrypted);
    EXPECT_FALSE(outcome.clientFailed);
    EXPECT_FALSE(outcome.serverFailed);
    EXPECT_EQ(outcome.serverSawClient, b.certificateHash);
    EXPECT_EQ(outcome.clientSawServer, a.certificateHash);
    EXPECT_EQ(outcome.clientIgnored, QList{QSslError::SelfSignedCertificate});
}

TEST_F(TlsHandshakeTest, ClientRefusesServerWithAnotherFingerprint) {
    // The client expects device c but reaches a server that is device a.
    const Outcome outcome = handshake(a, b, c.certificateHash);
    EXPECT_TRUE(outcome.clientFailed);
    EXPECT_FALSE(outcome.clientEncrypted);
    EXPECT_EQ(outcome.clientSawServer, a.certificateHash);
    EXPECT_NE(outcome.clientSawServer, c.certificateHash);
    EXPECT_TRUE(outcome.clientIgnored.isEmpty());
}

}  // namespace
}  // namespace quendrel
