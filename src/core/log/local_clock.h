#pragma once

#include <chrono>
#include <ctime>

#include <QDateTime>

namespace quendrel {

// The local time of day for log lines, without asking the system for its time zone on every
// line: Qt's local time reads the zone file's state once per call, which cost more than the
// rest of an in-app log line. The zone is looked up again at most once a minute, so a change
// of zone shows in the log within a minute; a change of summer time needs no lookup, since
// the zone's rules already hold it.
class LocalClock {
public:
    static constexpr std::chrono::seconds zoneLookupInterval{60};

    // Now, as a date and time at the local offset from UTC.
    static QDateTime now();
    // The broken-down local time of `time`, under the zone looked up last.
    static std::tm localTime(std::time_t time);
    // Looks the zone up again at once (the clock does so by itself once a minute).
    static void lookUpZone();
};

}  // namespace quendrel
