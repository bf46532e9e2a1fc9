#pragma once

namespace quendrel {

// While a system dialog or the camera is in front, a phone reports the app as gone to the
// background and back; those reports must not announce an exit or restart the server. The
// foreground/background listener asks here before it acts.
bool lifecycleEventsSuppressed();

// Holds the suppression for its lifetime, so that an error on the way out lifts it too. Guards
// may nest; events come back when the last one goes.
class LifecycleSuppression {
public:
    LifecycleSuppression();
    ~LifecycleSuppression();
    LifecycleSuppression(const LifecycleSuppression&) = delete;
    LifecycleSuppression& operator=(const LifecycleSuppression&) = delete;
};

}  // namespace quendrel
