#pragma once

#include <optional>
#include <utility>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace quendrel {

// Named values describing this machine, in the order they are shown.
using DeviceInformationFields = QList<std::pair<QString, QString>>;

// What the platform tells about the machine, for a support request. Never a product key,
// licence data or a value that identifies this machine uniquely.
class DeviceInformation {
public:
    virtual ~DeviceInformation() = default;
    // None when the platform could not tell.
    virtual QCoro::Task<std::optional<DeviceInformationFields>> readDeviceInformation() = 0;
};

// The fields that come from Qt's view of the system (kernel, distribution, CPU, host name).
class SystemDeviceInformation : public DeviceInformation {
public:
    QCoro::Task<std::optional<DeviceInformationFields>> readDeviceInformation() override;
    static DeviceInformationFields currentFields();
};

}  // namespace quendrel
