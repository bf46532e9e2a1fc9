#pragma once

#include <unistd.h>

#include <QByteArray>
#include <QtGlobal>

namespace quendrel::testing {

// Whether this process runs in a network namespace of its own, as tests/support/in_netns.sh
// makes one: whatever announces, scans or sends to a group may run only there. The script puts
// the namespace it left in QUENDREL_IN_NETNS; this process's namespace must be another one, so
// that the variable set by hand never lets discovery onto the host's network.
inline bool inOwnNetworkNamespace() {
    const QByteArray left = qgetenv("QUENDREL_IN_NETNS");
    if (!left.startsWith("net:[")) return false;
    char buffer[64];
    const ssize_t length = ::readlink("/proc/self/ns/net", buffer, sizeof buffer);
    return length > 0 && QByteArray(buffer, qsizetype(length)) != left;
}

}  // namespace quendrel::testing
