#pragma once

#include <optional>

#include <QString>

namespace quendrel {

// How a request judges the certificate its peer presents, decided right
// after the handshake and before any request byte is written. Every device
// certificate is self-signed, so no authority is asked: either the
// fingerprint must be the one expected, or any certificate is taken and its
// fingerprint handed to the caller, who compares it with what the answer
// claims.
class PeerCheck {
public:
    // A known device, or this device itself.
    static PeerCheck pinnedTo(QString fingerprint) { return PeerCheck(std::move(fingerprint)); }
    // An address alone, as discovery first meets it.
    static PeerCheck acceptAny() { return PeerCheck(std::nullopt); }

    const std::optional<QString>& expectedFingerprint() const { return m_expected; }

    // Fingerprints are hex text; their case carries nothing.
    bool accepts(const QString& presented) const {
        if (presented.isEmpty()) return false;
        return !m_expected || m_expected->compare(presented, Qt::CaseInsensitive) == 0;
    }

private:
    explicit PeerCheck(std::optional<QString> expected) : m_expected(std::move(expected)) {}

    std::optional<QString> m_expected;
};

}  // namespace quendrel
