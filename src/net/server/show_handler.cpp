#include "net/server/show_handler.h"

#include <exception>

#include <QHostAddress>

#include "core/log/logger.h"
#include "core/platform/platform.h"
#include "core/platform/window_control.h"
#include "core/store/persistence_service.h"
#include "net/http/json_response.h"
#include "net/http/secret_compare.h"

namespace quendrel {

namespace {

const Logger serverLog{QStringLiteral("Server")};

}  // namespace

ShowHandler::ShowHandler(PersistenceService& persistence, WindowControl& window, QObject* parent)
    : QObject(parent), m_persistence(persistence), m_window(window) {}

QCoro::Task<HttpAnswer> ShowHandler::handleShow(std::shared_ptr<HttpRequest> request) {
    const std::optional<QString> token = request->queryValue(QStringLiteral("token"));
    const std::optional<QString> expected = m_persistence.getInstanceToken();
    // Only a second start on this computer may ask: the token travels to
    // nobody else, and nobody else is believed to hold it.
    const bool local = QHostAddress(request->remoteIp).isLoopback();
    if (!local || !isDesktop() || !token || !expected || !constantTimeEquals(*token, *expected)) {
        co_return jsonResponse(403);
    }
    try {
        m_window.showWindow();
    } catch (const std::exception& e) {
        serverLog.fine(QStringLiteral("Could not show the window: %1").arg(e.what()));
    }
    co_return jsonResponse(200);
}

}  // namespace quendrel
