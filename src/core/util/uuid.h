#pragma once

#include <QString>

namespace quendrel {

// 32 lower-case hexadecimal digits, no dashes.
QString randomUuid();  // version 4

// Version 1 (time-based). Its node id is random, never a network card's
// address: these ids travel to peers.
QString timeBasedUuid();

}  // namespace quendrel
