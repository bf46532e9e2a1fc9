#pragma once

#include <functional>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/favorite_device.h"

namespace quendrel {

// How the core and the network reach the person in front of the screen.
// The interface implements it over its dialogs and sheets; tests script it.
// Every question resolves with the value it was closed with, or none when it
// was dismissed (tap outside, Escape, back).
class DialogService {
public:
    struct SnackBarAction {
        QString label;
        std::function<void()> onPressed;
    };

    virtual ~DialogService() = default;

    // Whether the app-wide navigator is there to open anything on.
    virtual bool navigatorMounted() const = 0;

    virtual QCoro::Task<std::optional<bool>> confirm(QString title,
                                                     std::optional<QString> text) = 0;
    // true overwrite, false keep the existing files, none give up.
    virtual QCoro::Task<std::optional<bool>> overwriteFiles(std::optional<QString> names) = 0;
    virtual QCoro::Task<std::optional<QString>> textInput(QString title, QString initialValue) = 0;
    // The text exactly as typed, not trimmed.
    virtual QCoro::Task<std::optional<QString>> pin(QString hint, bool hintIsError,
                                                    bool digitsOnly) = 0;
    // false from its button.
    virtual QCoro::Task<std::optional<bool>> singleActionSheet(QString title, QString text,
                                                               QString buttonLabel,
                                                               bool warning) = 0;
    // true from its button. `totalBytes` is what went over; `reason`, when not empty, says why
    // the first failed file failed.
    virtual QCoro::Task<std::optional<bool>> uploadSummary(QString alias, int sent, int failed,
                                                           qint64 totalBytes, qint64 elapsedMs,
                                                           QString reason = {}) = 0;
    // Shows the incoming pairing request; completes when the page is closed.
    virtual QCoro::Task<> pairingRequest(FavoriteDevice candidate) = 0;

    // A toast at the bottom for 4 s; a new one replaces the one shown.
    virtual void showInfoSnackBar(QString text, std::optional<SnackBarAction> action = {}) = 0;
    virtual void showErrorSnackBar(QString text) = 0;
};

}  // namespace quendrel
