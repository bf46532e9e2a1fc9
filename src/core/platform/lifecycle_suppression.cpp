/*
 * Counts the living guards in one process-wide number; events are suppressed while it is above
 * zero.
 */
#include "core/platform/lifecycle_suppression.h"

namespace quendrel {

namespace {
int& suppressions() {
    static int count = 0;
    return count;
}
}  // namespace

bool lifecycleEventsSuppressed() {
    return suppressions() > 0;
}

LifecycleSuppression::LifecycleSuppression() {
    ++suppressions();
}

LifecycleSuppression::~LifecycleSuppression() {
    --suppressions();
}

}  // namespace quendrel
