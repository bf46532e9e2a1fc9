#pragma once

#include <memory>

#include "core/locale/locale_state.h"
#include "i18n/locale_settings.h"

namespace quendrel {

// A registry over a state of its own, so tests never touch the process-wide ones.
struct LocaleFixture {
    LocaleState state;
    LocaleSettings settings{state};
};

}  // namespace quendrel
