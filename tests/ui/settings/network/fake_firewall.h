#pragma once

#include <vector>

#include <QString>

#include "core/platform/firewall_service.h"

namespace quendrel::testing {

// Records the texts each firewall update was asked with.
class FakeFirewall : public FirewallService {
public:
    struct Call {
        QString portText;
        QString multicastText;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;

    QCoro::Task<> updateFirewallRules(QString portText, QString multicastText) override {
        calls.push_back({portText, multicastText});
        co_return;
    }
};

}  // namespace quendrel::testing
