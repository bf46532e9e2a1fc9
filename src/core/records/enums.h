/*
 * Defines fixed sets of values that records use and gives each a table of names. An EnumInfo
 * specialisation ties an enum to its type name and to its value names, so generic code can find
 * them through the enum type alone. Everything here is compile-time data apart from one small
 * status test, so there is no state to share.
 */
#pragma once

#include <array>

#include "core/util/enum_info.h"

namespace quendrel {

// Positions are stored: "hide_device_types" keeps one bit per position.
enum class DeviceType { android, ios, mac, windows, linux, unknown, thisDevice };

enum class FileType { image, video, audio, pdf, text, apk, other };

enum class FileStatus { queue, skipped, sending, failed, finished };

enum class SessionStatus {
    waiting,
    sending,
    finished,
    finishedWithErrors,
    canceledBySender,
    canceledByReceiver
};

// Why a received file did not land, in the words the person is told.
enum class ReceiveFailure {
    folderNotWritable,
    diskFull,
    nameTooLong,
    senderStopped,
    notSaved,
    sizeMismatch
};

// Why a sent file did not arrive, in the words the sender is told.
enum class SendFailure {
    fileUnreadable,
    fileChanged,
    receiverCouldNotSave,
    connectionLost,
    receiverStopped,
};

enum class SaveToResult { gallery, downloads };

enum class ThemeMode { system, light, dark };

template <>
struct EnumInfo<DeviceType> {
    static constexpr const char* typeName = "DeviceType";
    // Names and enumerators correspond by position: index 3 is "windows", as DeviceType::windows
    // is 3. The array takes its length from the list, so the compiler does not notice a name left
    // out or misplaced; a change to the enum needs the same change here.
    static constexpr std::array names{"android", "ios",     "mac",       "windows",
                                      "linux",   "unknown", "thisDevice"};
    // Only DeviceType, FileType and ReceiveFailure define a fallback in this header; code that
    // uses the member does not compile for the other enums.
    static constexpr DeviceType fallback = DeviceType::unknown;
};

template <>
struct EnumInfo<FileType> {
    static constexpr const char* typeName = "FileType";
    static constexpr std::array names{"image", "video", "audio", "pdf", "text", "apk", "other"};
    static constexpr FileType fallback = FileType::other;
};

template <>
struct EnumInfo<FileStatus> {
    static constexpr const char* typeName = "FileStatus";
    static constexpr std::array names{"queue", "skipped", "sending", "failed", "finished"};
};

template <>
struct EnumInfo<SessionStatus> {
    static constexpr const char* typeName = "SessionStatus";
    static constexpr std::array names{"waiting",          "sending",
                                      "finished",         "finishedWithErrors",
                                      "canceledBySender", "canceledByReceiver"};
};

template <>
struct EnumInfo<ReceiveFailure> {
    static constexpr const char* typeName = "ReceiveFailure";
    static constexpr std::array names{"folderNotWritable", "diskFull", "nameTooLong",
                                      "senderStopped",     "notSaved", "sizeMismatch"};
    static constexpr ReceiveFailure fallback = ReceiveFailure::notSaved;
};

template <>
struct EnumInfo<SendFailure> {
    static constexpr const char* typeName = "SendFailure";
    static constexpr std::array names{"fileUnreadable", "fileChanged", "receiverCouldNotSave",
                                      "connectionLost", "receiverStopped"};
};

template <>
struct EnumInfo<SaveToResult> {
    static constexpr const char* typeName = "SaveToResult";
    static constexpr std::array names{"gallery", "downloads"};
};

template <>
struct EnumInfo<ThemeMode> {
    static constexpr const char* typeName = "ThemeMode";
    static constexpr std::array names{"system", "light", "dark"};
};

// A file is done when it will not move any more.
constexpr bool isDone(FileStatus status) {
    // queue and sending are the two that can still move. Done does not mean delivered: failed and
    // skipped count too, and a newly added status counts as not done until it is listed here.
    return status == FileStatus::finished || status == FileStatus::failed ||
           status == FileStatus::skipped;
}

}  // namespace quendrel
