#pragma once

#include <QObject>
#include <QPointer>
#include <QSslSocket>
#include <QString>

namespace quendrel {

// One HTTPS connection kept open between the requests of one job (the files
// of a send session), so that every request after the first skips the TCP
// and TLS handshakes. The requests that share it run one after another. A
// connection the peer closes while idle is dropped, and the next request
// connects anew.
class ClientConnection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ClientConnection() override;

    // The idle socket to host:port, now the caller's, with the fingerprint
    // its peer presented; null when none is open.
    QSslSocket* take(const QString& host, quint16 port, QString* peerFingerprint);
    // Keeps a socket whose last answer left it open and clean.
    void park(QSslSocket* socket, const QString& host, quint16 port,
              const QString& peerFingerprint);
    // How many connections have been opened for it: tests and benchmarks
    // look at it.
    int opened() const { return m_opened; }
    void countOpened() { ++m_opened; }

private:
    void drop();

    QPointer<QSslSocket> m_socket;
    QString m_host;
    quint16 m_port = 0;
    QString m_peerFingerprint;
    int m_opened = 0;
};

}  // namespace quendrel
