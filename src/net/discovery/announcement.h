#pragma once

#include <optional>
#include <stdexcept>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace quendrel {

// What a device on the segment said about itself in one datagram: that it
// is there and where its HTTPS server listens, or that it is going away.
struct Announcement {
    QString fingerprint;
    int port = 0;  // 1..65535; 0 in an exit
    bool exit = false;

    bool operator==(const Announcement&) const = default;
};

// A payload that is not UTF-8 text.
class DatagramError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr char announcementVersion[] = "F10";

// The payload announcing `fingerprint` with the server on `port`, or its
// exit when `port` is none.
QByteArray buildAnnouncement(QStringView fingerprint, std::optional<int> port);

// None for a datagram that is not addressed to this device: too few
// fields, a version that is not ours, this device's own fingerprint, or a
// port that no server can listen on (a hello there could never succeed).
// Fields after the third are ignored. Throws DatagramError when the payload
// is not valid UTF-8.
std::optional<Announcement> parseAnnouncement(QByteArrayView payload, QStringView ownFingerprint);

}  // namespace quendrel
