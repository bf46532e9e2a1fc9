#pragma once

#include <functional>

#include <QString>

#include "net/send/send_presentation.h"

namespace quendrel {

class DialogService;
class SelectedFilesNotifier;
class SettingsNotifier;

// The reason an upload failed, as the current locale says it.
QString describeSendFailure(SendFailure failure);
// The message of a refused offer.
QString offerRefusedText(const OfferRefused& refused);
// The message of uploads that ended with failed files: why the first of them failed, when known.
QString uploadsFailedText(const UploadsEnded& ended);
// The message a failed session is told with.
QString sendSessionFailureText(const SendSessionFailure& failure);

// The sending side as the person meets it: the words, and whether each
// report is a toast, a sheet or a dialog, over the window's dialog service.
// Reports are shown only while the navigator is there; the PIN is asked even
// without it, since without one nothing can be sent.
class SendPresenter : public SendPresentation {
public:
    struct Services {
        // Null: nothing can be shown to the person.
        DialogService* dialogs;
        // Whether a session ends with its summary or a toast.
        const SettingsNotifier& settings;
        // Cleared when the person closes the upload summary with its button.
        SelectedFilesNotifier& selectedFiles;
        // How the interface lets the person add files; empty while it has not said.
        std::function<std::function<void()>()> addFilesAction;
    };

    explicit SendPresenter(Services services);

    QCoro::Task<bool> confirmCancel() override;
    QCoro::Task<std::optional<QString>> askForPin(PinQuestion question) override;
    QCoro::Task<std::optional<bool>> askToOverwrite(std::optional<QString> names) override;
    QCoro::Task<bool> askToPair(Device device) override;

    void noFilesSelected() override;
    void offerRefused(OfferRefused refused) override;
    void cancelledAtQuestion() override;
    void uploadsEnded(UploadsEnded ended) override;
    void pairing(PairingNews news) override;

private:
    bool present() const;

    Services m_services;
};

}  // namespace quendrel
