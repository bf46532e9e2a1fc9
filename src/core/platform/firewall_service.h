#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace quendrel {

// Lets the system's firewall pass the ports the person is about to configure.
class FirewallService {
public:
    virtual ~FirewallService() = default;
    // The texts as typed in the network settings: the server port and the multicast text (a
    // group, optionally followed by ":" and a port). Never throws.
    virtual QCoro::Task<> updateFirewallRules(QString portText, QString multicastText) = 0;
};

}  // namespace quendrel
