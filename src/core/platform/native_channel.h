#pragma once

#include <stdexcept>

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

namespace quendrel {

// A call into the app's native shell that failed.
class NativeChannelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The native shell's macOS channel: named methods with a map of arguments.
class NativeChannel {
public:
    virtual ~NativeChannel() = default;
    // The answer, or an invalid QVariant when the method answered nothing. Throws
    // NativeChannelError when the call fails.
    virtual QCoro::Task<QVariant> invokeMethod(QString method, QVariantMap arguments) = 0;
};

}  // namespace quendrel
