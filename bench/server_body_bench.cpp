// Serves POST /sink on 127.0.0.1 with a handler that takes the body piece by
// piece and drops it, and prints how fast each body came through. The port
// (0: any free one) is the argument; the first line printed names it.

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include <QCoreApplication>

#include "core/security/security_context.h"
#include "net/http/json_response.h"
#include "net/server/https_server.h"

using namespace quendrel;
using Clock = std::chrono::steady_clock;

namespace {

QCoro::Task<HttpAnswer> sink(std::shared_ptr<HttpRequest> request) {
    const Clock::time_point start = Clock::now();
    qint64 bytes = 0;
    qint64 pieces = 0;
    while (std::optional<QByteArray> piece = co_await request->readChunk()) {
        bytes += piece->size();
        ++pieces;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double mib = double(bytes) / (1024.0 * 1024.0);
    std::printf("%.0f MiB in %.2f s: %.0f MiB/s (%lld pieces)\n", mib, seconds, mib / seconds,
                static_cast<long long>(pieces));
    std::fflush(stdout);
    co_return jsonResponse(200);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const quint16 port = argc > 1 ? quint16(QByteArray(argv[1]).toUInt()) : 0;
    Router router;
    router.add("POST", QStringLiteral("/sink"), sink);
    HttpsServer server(router, createSecurityContext());
    server.listen(QHostAddress::LocalHost, port);
    std::printf("port %u\n", unsigned(server.port()));
    std::fflush(stdout);
    return app.exec();
}
