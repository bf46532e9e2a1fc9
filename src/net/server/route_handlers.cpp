/*
 * Builds the handler objects of one server and binds each route's HTTP method and path to one of
 * them in a Router. A matched request runs a stored closure, which checks that its handler still
 * exists and then returns the coroutine task that produces the answer. The info, hello and pair
 * routes also share one identity object. The pre-upload, upload and cancel routes meet in the same
 * ReceiveSession, which the cancel handler is given at construction.
 */
#include "net/server/route_handlers.h"

#include <QPointer>
#include <QString>

#include "net/http/json_response.h"
#include "net/server/router.h"

namespace quendrel {

// Members are initialised in the order the class declares them, whatever the order written here,
// and two things rest on that. m_discovery gets `hooks` before m_cancel moves from it, and
// m_receiveSession exists before m_cancel is handed it and is destroyed after it.
RouteHandlers::RouteHandlers(ServerNotifier& server, const RouteServices& services, PeerHooks hooks,
                             ReceiveSession::CancelNotice notifyCancel,
                             std::chrono::milliseconds stallLimit, QObject* parent)
    : QObject(parent),
      m_discovery({.logs = services.logs,
                   .favorites = services.favorites,
                   .deviceInfo = services.deviceInfo},
                  hooks),
      m_pairing({.server = server,
                 .settings = services.settings,
                 .favorites = services.favorites,
                 .logs = services.logs,
                 .deviceInfo = services.deviceInfo,
                 .window = services.window,
                 .dialogs = services.dialogs}),
      m_receiveSession({.server = server,
                        .settings = services.settings,
                        .favorites = services.favorites,
                        .progress = services.progress,
                        .history = services.history,
                        .logs = services.logs,
                        .window = services.window,
                        .dialogs = services.dialogs},
                       std::move(notifyCancel), stallLimit),
      m_cancel(services.logs, m_receiveSession, std::move(hooks)),
      m_show(services.persistence, services.window) {}

namespace {

// Wraps a ready answer in a task, so that both branches of the closure in route() return the same
// type.
QCoro::Task<HttpAnswer> answerNow(HttpAnswer answer) {
    co_return answer;
}

// A route whose handler may be gone by the time a request arrives.
template <class Handler, class Handle>
RouteHandler route(Handler& handler, Handle handle) {
    // QPointer turns null when the QObject is destroyed, so the closure may outlive the handler
    // without keeping it alive.
    const QPointer<Handler> target(&handler);
    return [target, handle](std::shared_ptr<HttpRequest> request) {
        if (!target) return answerNow(serverGone());
        return handle(*target, std::move(request));
    };
}

// routePath("upload") gives "/korvit/quendrel/upload". Router::find compares the whole path, so a
// trailing slash would not match.
QString routePath(const char* name) {
    return QStringLiteral("/korvit/quendrel/") + QLatin1String(name);
}

}  // namespace

// The closures that capture `identity` share its ownership and dereference it at each call, so it
// must not be null. Registering again on the same router replaces the earlier entries, which are
// keyed by method and path.
void registerRoutes(RouteHandlers& handlers, std::shared_ptr<const ServerIdentity> identity,
                    Router& router) {
    using Request = std::shared_ptr<HttpRequest>;
    router.add("GET", routePath("info"),
               route(handlers.discovery(), [identity](DiscoveryHandler& h, Request r) {
                   return h.handleInfo(std::move(r), *identity);
               }));
    router.add("POST", routePath("hello"),
               route(handlers.discovery(), [identity](DiscoveryHandler& h, Request r) {
                   return h.handleHello(std::move(r), *identity);
               }));
    router.add("POST", routePath("pair"),
               route(handlers.pairing(), [identity](PairingHandler& h, Request r) {
                   return h.handlePair(std::move(r), *identity);
               }));
    router.add("POST", routePath("notify"),
               route(handlers.pairing(),
                     [](PairingHandler& h, Request r) { return h.handleNotify(std::move(r)); }));
    router.add("POST", routePath("pre-upload"),
               route(handlers.receiveSession(),
                     [](ReceiveSession& h, Request r) { return h.handlePreUpload(std::move(r)); }));
    router.add("POST", routePath("upload"),
               route(handlers.receiveSession(),
                     [](ReceiveSession& h, Request r) { return h.handleUpload(std::move(r)); }));
    router.add("POST", routePath("cancel"),
               route(handlers.cancel(),
                     [](CancelHandler& h, Request r) { return h.handleCancel(std::move(r)); }));
    router.add("POST", routePath("show"), route(handlers.show(), [](ShowHandler& h, Request r) {
                   return h.handleShow(std::move(r));
               }));
}

}  // namespace quendrel
