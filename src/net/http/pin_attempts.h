#pragma once

#include <functional>

#include <QString>

#include "net/http/address_memory.h"

namespace quendrel {

// Slows down guessing the receive PIN or password, per sender: after a few
// wrong answers the sender is locked out for a while, longer after every
// further wrong answer. A person who mistypes once or twice never notices.
class PinAttempts {
public:
    // Milliseconds on a monotonic clock; injectable for tests.
    using Clock = std::function<qint64()>;

    // Wrong answers a sender may give before the first lock-out: room for a
    // person who mistypes, too few to guess anything.
    static constexpr int freeFailures = 3;
    // The first lock-out; each further wrong answer doubles it, up to
    // maxLockoutMs. With 3 free tries and then 10 s, 20 s, 40 s, … up to an
    // hour, trying half of the 10,000 four-digit PINs takes thousands of
    // hours.
    static constexpr qint64 firstLockoutMs = 10'000;
    static constexpr qint64 maxLockoutMs = 60 * 60 * 1000;
    // Senders remembered at once; only paired devices get this far, so the
    // bound is never reached honestly. The lock-out that ends first is
    // forgotten for a new sender.
    static constexpr qsizetype maxSenders = 256;

    explicit PinAttempts(Clock clock = {});
    void setClock(Clock clock);

    // Milliseconds until the sender may try again; 0 when it may now.
    qint64 lockedFor(const QString& sender) const;
    void failed(const QString& sender);
    void succeeded(const QString& sender);

private:
    struct Record {
        int failures = 0;
        qint64 lockedUntil = 0;
    };

    AddressMemory<Record> m_records;
};

}  // namespace quendrel
