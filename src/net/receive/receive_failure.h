#pragma once

#include <QString>

namespace quendrel {

// Why a received file did not land, in the words the person is told: the
// file system's own error texts mean little to them and are not translated.
enum class ReceiveFailure {
    folderNotWritable,
    diskFull,
    nameTooLong,
    senderStopped,
    notSaved,
};

// The kind of failure a file system error number stands for.
ReceiveFailure receiveFailureOfErrno(int errorNumber);

// The reason as the current locale says it.
QString describeReceiveFailure(ReceiveFailure failure);

}  // namespace quendrel
