/*
 * Words a failed server start in the current language, from the failure itself or from a caught
 * exception.
 */
#include "ui/common/server_failure_text.h"

#include "i18n/locale_settings.h"
#include "net/server/https_server.h"
#include "translations.h"

namespace quendrel {

QString serverFailureText(const ServerStartFailure& failure) {
    const auto& words = currentTranslations().server();
    return words.serverCouldNotStart(failure.portTaken ? words.portInUse(failure.port)
                                                       : failure.reason);
}

QString serverFailureText(const std::exception& error) {
    // The pointer form of dynamic_cast gives null for other exceptions instead of throwing; those
    // fall through to their what() text.
    if (const auto* server = dynamic_cast<const ServerError*>(&error))
        return serverFailureText(server->failure());
    return serverFailureText(ServerStartFailure{.reason = QString::fromUtf8(error.what())});
}

}  // namespace quendrel
