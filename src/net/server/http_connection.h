#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "net/http/http_request.h"
#include "net/server/connection_limits.h"
#include "net/server/incoming_body.h"
#include "net/server/router.h"

class QSslSocket;

namespace quendrel {

class ConnectionRequest;
class RequestParser;

// One client connection of the HTTPS server: reads its requests one after
// another, hands each to its route's handler, streams the body to the
// handler as it asks, and writes the answers. Keeps the connection alive
// between requests unless either side asks to close.
class HttpConnection : public QObject, private BodySource {
    Q_OBJECT
public:
    // Takes over the socket, which has finished its handshake. The router
    // must outlive the connection.
    HttpConnection(QSslSocket* socket, const Router& router, const ConnectionLimits& limits,
                   QObject* parent = nullptr);
    ~HttpConnection() override;

    // Cuts the connection at once. A handler still at work finds its body
    // reads failing and its answer going nowhere.
    void abort();

    // Bytes of the body in hand that no handler has taken yet, the socket's
    // unread bytes included.
    qint64 bufferedBytes() const;
    // Bytes of answers written and not yet sent.
    qint64 unsentBytes() const;
    // While the connection waits for its peer (for a request, or for body
    // bytes its handler asked for), how long it has had nothing from it, in
    // milliseconds; none while a handler is at work or its answer is out.
    std::optional<qint64> peerSilentFor() const;

signals:
    // The connection is over; whoever holds it may delete it.
    void closed();

private:
    enum class Phase { header, handling, draining, closing, closed };

    void demandBody() override;
    void pump();
    void readHeader();
    void startRequest();
    void readBodyPiece();
    void drain();
    // False when the body is malformed.
    bool feedBody();
    bool readIntoSink(bool& malformed);
    bool appendFromSocket(qint64 maxBytes);
    bool peerGone() const;
    bool answersBacklogged() const;
    void onTimeout();
    void refuse(int status, const QByteArray& text);
    void answer(const ConnectionRequest& request, const HttpAnswer& answer);
    void writeAnswer(const HttpAnswer& answer, bool withBody, bool keepAlive);
    // Everything the connection writes goes through here, in order.
    void send(const QByteArray& bytes);
    // Hands the socket the next piece of what send() holds, when it has taken the last.
    void sendMore();
    void nextRequest();
    void startClosing();
    void finish(const QString& reason);
    void onDisconnected();

    static QCoro::Task<> runHandler(QPointer<HttpConnection> connection, RouteHandler handler,
                                    std::shared_ptr<ConnectionRequest> request);

    QSslSocket* m_socket;
    const Router& m_router;
    const ConnectionLimits m_limits;
    QString m_remoteIp;
    std::optional<QString> m_peerFingerprint;
    QTimer m_timer;
    // Since the last bytes from the peer.
    QElapsedTimer m_sinceBytes;

    Phase m_phase = Phase::header;
    std::unique_ptr<RequestParser> m_parser;
    // Bytes read from the socket that the parser has not consumed yet.
    QByteArray m_input;
    // The parser has seen all of m_input and asked for more: it is given
    // m_input again only once more bytes are added, since a parser given the
    // same bytes twice may take them for a later part of the message.
    bool m_inputSeen = false;
    // The request being handled and its body.
    const ConnectionRequest* m_request = nullptr;
    std::shared_ptr<IncomingBody> m_body;
    QByteArray* m_sink = nullptr;
    bool m_bodyWanted = false;
    bool m_continueSent = false;
    bool m_malformedBody = false;
    bool m_pumping = false;
    bool m_pumpAgain = false;
    // What send() holds back, from m_heldFrom on, and whether the connection closes once
    // it is out.
    QByteArray m_held;
    qsizetype m_heldFrom = 0;
    bool m_closeWhenSent = false;
    bool m_nextPiecePosted = false;
};

}  // namespace quendrel
