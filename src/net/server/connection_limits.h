#pragma once

#include <chrono>

#include <QtGlobal>

namespace quendrel {

// What one connection of the server may cost in time and memory, and what
// one address and all of them together may hold of the server.
struct ConnectionLimits {
    // A handshake on a local network takes milliseconds; this leaves room
    // for a slow phone on a busy Wi-Fi while a connection that never
    // finishes its handshake gives its place back soon.
    std::chrono::milliseconds handshakeTimeout{10'000};
    // From the handshake to a complete request header, and from one answer
    // to the next header on a kept-alive connection.
    std::chrono::milliseconds headerTimeout{30'000};
    // A body that stops arriving while its handler waits for it is cut after
    // this long without a byte; a sender that keeps sending, however slowly,
    // is never cut. A sender reads its files from a local disk, so half a
    // minute without a byte is no honest pause.
    std::chrono::milliseconds bodyTimeout{30'000};
    qsizetype maxHeaderBytes = 16 * 1024;
    // A chunk's size line with its extensions, and the trailer after the
    // last chunk, may be this long: as long as a request header, which no
    // honest framing comes near.
    qsizetype maxChunkFramingBytes = 16 * 1024;
    // The largest piece of a body handed to a handler at once.
    qsizetype maxPieceBytes = 256 * 1024;
    // Bounds what the socket reads ahead of the handler; beyond it TCP slows
    // the sender down.
    qint64 socketReadBufferBytes = 512 * 1024;
    // The rest of a body a handler left unread is read and dropped to keep
    // the connection when it is at most this long; else the connection
    // closes after the answer.
    qint64 maxDrainBytes = 1024 * 1024;
    // While this much of the answers is still unsent, the next request on the
    // connection waits: a client that pipelines requests and never reads
    // cannot pile answers up. Far above any answer of the protocol but a
    // list of thousands of file names.
    qint64 maxUnsentAnswerBytes = 256 * 1024;

    // Connections one address may hold in their handshake. A device opens
    // one or two at a time (discovery, a request, a cancel beside an upload).
    int maxHandshakesPerAddress = 8;
    // All connections in their handshake. A handshake under way keeps its
    // place until it ends or takes too long; newcomers wait for a place.
    int maxHandshakes = 64;
    // Of those, the places only addresses whose certificate showed a paired
    // device may take: strangers holding all theirs keep a paired device
    // waiting for none.
    int pairedHandshakes = 16;
    // Connections one address may hold at once, in the handshake or open. A
    // sender keeps one connection per session and a few short ones beside it.
    int maxConnectionsPerAddress = 32;
    // All connections at once, well below the usual limit of 1,024 open
    // files, which the files being written, the waiting connections and the
    // client share. A newcomer beyond it takes the place of the connection
    // whose peer kept it waiting longest.
    int maxConnections = 256;
    // Connections taken from the system whose handshake has not begun: they
    // wait for their first bytes, for a place or for their address's rate.
    // Each holds a descriptor and nothing else.
    int maxWaiting = 128;
    int maxWaitingPerAddress = 16;
    // Connections the system completes and keeps for the server to take.
    // A flood that reconnects as soon as it is closed keeps hundreds in
    // the queue between two turns of the loop; when the queue is full the
    // system drops an honest client's opening packet, and the client tries
    // again only a second later. Each holds a little of the kernel's memory.
    int listenBacklog = 1024;
    // Handshakes one address that is no paired device may begin per second,
    // after a first burst: every handshake costs the one event loop real
    // work. Beyond it the connection waits; a paired device has no such rate.
    double newConnectionsPerSecond = 20;
    int newConnectionBurst = 40;
    // The same for all addresses that are no paired device together, so
    // that strangers with many addresses take only part of the loop's time
    // (each handshake costs it milliseconds). The burst lets a crowd of
    // a hundred devices that all say hello at once in.
    double strangerHandshakesPerSecond = 50;
    int strangerHandshakeBurst = 128;
    // How long an address stays known as a paired device's after one of its
    // connections showed that device's certificate, and as one that
    // finished a handshake (which puts it ahead of addresses never seen).
    std::chrono::milliseconds pairedAddressKept{10 * 60'000};
    std::chrono::milliseconds recentAddressKept{60'000};
};

}  // namespace quendrel
