#pragma once

namespace quendrel::logind {

// Where the system's login manager answers on the system bus.
constexpr auto service = "org.freedesktop.login1";
constexpr auto path = "/org/freedesktop/login1";
constexpr auto interface = "org.freedesktop.login1.Manager";

}  // namespace quendrel::logind
