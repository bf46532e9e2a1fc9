/*
 * Describes the machine as label and value pairs read from QSysInfo. The task only wraps the
 * static list, so code that needs no coroutine can take the list directly; each call reads the
 * values again and nothing is kept.
 */
#include "core/platform/device_information.h"

#include <QSysInfo>

namespace quendrel {

DeviceInformationFields SystemDeviceInformation::currentFields() {
    // QSysInfo's machine and boot ids are left out on purpose: they identify this machine.
    return {
        {QStringLiteral("kernelType"), QSysInfo::kernelType()},
        {QStringLiteral("kernelVersion"), QSysInfo::kernelVersion()},
        {QStringLiteral("productType"), QSysInfo::productType()},
        {QStringLiteral("productVersion"), QSysInfo::productVersion()},
        {QStringLiteral("prettyProductName"), QSysInfo::prettyProductName()},
        {QStringLiteral("currentCpuArchitecture"), QSysInfo::currentCpuArchitecture()},
        {QStringLiteral("buildAbi"), QSysInfo::buildAbi()},
        {QStringLiteral("hostName"), QSysInfo::machineHostName()},
    };
}

QCoro::Task<std::optional<DeviceInformationFields>>
SystemDeviceInformation::readDeviceInformation() {
    // Filled on every call: none is left for implementations that can fail to answer.
    std::optional<DeviceInformationFields> fields = currentFields();
    co_return fields;
}

}  // namespace quendrel
