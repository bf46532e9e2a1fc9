#pragma once

#include <memory>

#include "core/state/selected_files_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/state/state_container.h"
#include "ui/send/send_presenter.h"

namespace quendrel::testing {

// The interface's words for a container's sends, over the container's dialog service, as the
// program composes them.
inline std::unique_ptr<SendPresentation> sendPresenterOver(StateContainer& container) {
    StateContainer* c = &container;
    return std::make_unique<SendPresenter>(SendPresenter::Services{
        .dialogs = container.dialogService(),
        .settings = container.settingsProvider(),
        .selectedFiles = container.selectedFilesProvider(),
        .addFilesAction = [c] { return c->addFilesAction(); },
    });
}

}  // namespace quendrel::testing
