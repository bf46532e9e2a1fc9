/*
 * Pins down the addresses a client calls: the path of each route, its text form, and the full URL
 * made from host, port, route and query. Both tests walk a table of cases, so a new route or query
 * form is covered by adding a row.
 */
#include <optional>

#include <gtest/gtest.h>

#include "net/client/api_route.h"

namespace quendrel {
namespace {

// The device behind the buildUrl cases. Only the address and port are set, as the expected URLs
// need nothing more from it.
Device peer() {
    return Device{.ip = QStringLiteral("192.168.1.20"), .port = 49284};
}

TEST(ApiRouteTest, EachRouteHasItsPathAndTextForm) {
    const struct {
        ApiRoute route;
        const char* path;
        const char* text;
    } cases[] = {
        {ApiRoute::info, "/korvit/quendrel/info", "ApiRoute.info"},
        {ApiRoute::hello, "/korvit/quendrel/hello", "ApiRoute.hello"},
        {ApiRoute::pair, "/korvit/quendrel/pair", "ApiRoute.pair"},
        {ApiRoute::preUpload, "/korvit/quendrel/pre-upload", "ApiRoute.preUpload"},
        {ApiRoute::upload, "/korvit/quendrel/upload", "ApiRoute.upload"},
        {ApiRoute::cancel, "/korvit/quendrel/cancel", "ApiRoute.cancel"},
        {ApiRoute::show, "/korvit/quendrel/show", "ApiRoute.show"},
    };
    // This ties the table to the enum: a route added without a row here fails the test before the
    // loop runs.
    ASSERT_EQ(std::size(cases), enumCount<ApiRoute>());
    for (const auto& c : cases) {
        EXPECT_EQ(routePath(c.route), QLatin1String(c.path));
        EXPECT_EQ(enumText(c.route), QLatin1String(c.text));
    }
}

// buildUrlFor takes host and port directly, while buildUrl takes them from a device. An empty map
// gives the same form as no map, without a trailing question mark. Otherwise a question mark
// precedes the first pair and an ampersand each later one, so sessionId=s1 and fileId=f1 become
// ?sessionId=s1&fileId=f1.
TEST(ApiRouteTest, AddressesAreBuiltAsGiven) {
    const struct {
        QString built;
        const char* expected;
    } cases[] = {
        {buildUrlFor(ApiRoute::info, QStringLiteral("192.168.1.20"), 49284),
         "https://192.168.1.20:49284/korvit/quendrel/info"},
        {buildUrlFor(ApiRoute::show, QStringLiteral("127.0.0.1"), 53317),
         "https://127.0.0.1:53317/korvit/quendrel/show"},
        {buildUrl(peer(), ApiRoute::hello), "https://192.168.1.20:49284/korvit/quendrel/hello"},
        {buildUrl(peer(), ApiRoute::cancel, OrderedMap<QString>{}),
         "https://192.168.1.20:49284/korvit/quendrel/cancel"},
        {buildUrl(peer(), ApiRoute::cancel, OrderedMap<QString>{{"sessionId", "abc"}}),
         "https://192.168.1.20:49284/korvit/quendrel/cancel?sessionId=abc"},
        // The map's order, and no escaping.
        {buildUrl(peer(), ApiRoute::upload,
                  OrderedMap<QString>{{"sessionId", "s1"}, {"fileId", "f1"}, {"token", "t 1"}}),
         "https://192.168.1.20:49284/korvit/quendrel/upload?sessionId=s1&fileId=f1&token=t 1"},
        {buildUrl(peer(), ApiRoute::upload, OrderedMap<QString>{{"token", "t"}, {"fileId", "f"}}),
         "https://192.168.1.20:49284/korvit/quendrel/upload?token=t&fileId=f"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.built, QLatin1String(c.expected));
}

}  // namespace
}  // namespace quendrel
