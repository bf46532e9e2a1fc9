#pragma once

#include <memory>

#include "locale/locale_state.h"
#include "locale_settings.h"

namespace quendrel {

// A registry over a state of its own, so tests never touch the process-wide ones.
struct LocaleFixture {
    LocaleState state;
    LocaleSettings settings{state};
};

}  // namespace quendrel
