/*
 * Makes ids in two ways: randomUuid formats Qt's random UUID, while timeBasedUuid packs a
 * timestamp, a clock sequence and a node id into 16 bytes that hex() prints. The last timestamp,
 * the clock sequence and the node id live in function statics, so they carry over from call to
 * call.
 */
#include "core/util/uuid.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>

#include <QRandomGenerator>
#include <QUuid>

namespace quendrel {

namespace {

QString hex(const std::array<quint8, 16>& bytes) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()).toHex());
}

}  // namespace

QString randomUuid() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString timeBasedUuid() {
    // 100-ns intervals since 1582-10-15, the start of the Gregorian calendar.
    constexpr std::uint64_t gregorianOffset = 0x01B21DD213814000ULL;
    static std::uint64_t lastTimestamp = 0;
    // Fourteen random bits drawn once per process, which help keep ids of two runs apart when
    // their timestamps meet.
    static std::uint16_t clockSequence =
        static_cast<std::uint16_t>(QRandomGenerator::system()->generate() & 0x3fff);

    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::uint64_t timestamp =
        static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100) +
        gregorianOffset;
    // Two ids within one tick (or a clock that went back) stay distinct.
    if (timestamp <= lastTimestamp) timestamp = lastTimestamp + 1;
    // Keeping the raised value lets a burst count on: with the last at 100 and the clock still at
    // 100, the next ids take 101 and 102.
    lastTimestamp = timestamp;

    std::array<quint8, 16> b{};
    // Splits the timestamp into its low 32, middle 16 and top 12 bits. For 0x01B21DD213814000
    // these are 13814000, 1dd2 and 1b2, the last becoming 11b2 with the version.
    const std::uint32_t timeLow = static_cast<std::uint32_t>(timestamp & 0xffffffff);
    const std::uint16_t timeMid = static_cast<std::uint16_t>((timestamp >> 32) & 0xffff);
    const std::uint16_t timeHigh =
        static_cast<std::uint16_t>(((timestamp >> 48) & 0x0fff) | 0x1000);  // version 1
    // High byte first; each assignment keeps only the low 8 bits of the shifted value.
    b[0] = timeLow >> 24;
    b[1] = timeLow >> 16;
    b[2] = timeLow >> 8;
    b[3] = timeLow;
    b[4] = timeMid >> 8;
    b[5] = timeMid;
    b[6] = timeHigh >> 8;
    b[7] = timeHigh;
    b[8] = static_cast<quint8>(((clockSequence >> 8) & 0x3f) | 0x80);  // RFC 4122 variant
    b[9] = static_cast<quint8>(clockSequence & 0xff);
    static const std::array<quint8, 6> node = [] {
        std::array<quint8, 6> n{};
        for (auto& byte : n) byte = static_cast<quint8>(QRandomGenerator::system()->generate());
        n[0] |= 0x01;  // multicast bit: marks a node id that is not a hardware address
        return n;
    }();
    std::copy(node.begin(), node.end(), b.begin() + 10);
    return hex(b);
}

}  // namespace quendrel
