/*
 * Checks how the answer to a request becomes text for a person. decodeResponseBody turns the
 * content type and the raw body into Json or a QString, and describeRequestError turns an error
 * carrying such a body into one line with the status in front. Errors without an answer are
 * described by their own text alone.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "net/client/client_response.h"
#include "net/client/request_error.h"

namespace quendrel {
namespace {

// The type is matched without regard to case or parameters, and a +json suffix counts too. It must
// not be a mere prefix match, or application/jsonp would be decoded. Where parsing fails, the body
// falls back to text.
TEST(ResponseBodyTest, JsonTypesAreDecodedAndEverythingElseStaysText) {
    const struct {
        const char* contentType;
        const char* body;
        bool json;
    } cases[] = {
        {"application/json", R"({"a":1})", true},
        {"application/json; charset=utf-8", "[1,2]", true},
        {"APPLICATION/JSON", "\"text\"", true},
        {"text/json", "null", true},
        {"application/problem+json", "true", true},
        {"text/plain", R"({"a":1})", false},
        {"", R"({"a":1})", false},
        {"application/jsonp", "{}", false},
        // Says JSON, is not: kept as the text that came.
        {"application/json", "{not json", false},
        {"application/json", "", false},
    };
    for (const auto& c : cases) {
        const ResponseBody body = decodeResponseBody(c.contentType, c.body);
        EXPECT_EQ(std::holds_alternative<Json>(body), c.json) << c.contentType << " " << c.body;
        if (!c.json) {
            // std::get throws if the body holds the other alternative, so a wrongly decoded case
            // fails here as well.
            EXPECT_EQ(std::get<QString>(body), QString::fromUtf8(c.body));
        }
    }
    EXPECT_EQ(std::get<Json>(decodeResponseBody("application/json", R"({"a":[1,"x"]})")),
              Json::parse(R"({"a":[1,"x"]})"));
}

RequestError badAnswer(int status, ResponseBody body) {
    return RequestError(ClientResponse{.status = status, .body = std::move(body)});
}

// A text body is shown as it is, and a JSON object by its message if that is a string. With
// {"message":42} the message is a number, so the whole object is printed after [400].
TEST(DescribeRequestErrorTest, BadAnswersShowStatusAndMessage) {
    const struct {
        RequestError error;
        const char* expected;
    } cases[] = {
        {badAnswer(404, QStringLiteral("Route not found")), "[404] Route not found"},
        {badAnswer(409, Json::parse(R"({"message":"Blocked by another session"})")),
         "[409] Blocked by another session"},
        {badAnswer(423, Json::parse(R"({"other":1,"message":"PIN required"})")),
         "[423] PIN required"},
        {badAnswer(500, QString()), "[500] "},
        // Neither a message nor text: described somehow, never thrown.
        {badAnswer(403, Json::object()), "[403] {}"},
        {badAnswer(400, Json::parse("[1,2]")), "[400] [1,2]"},
        {badAnswer(400, Json::parse(R"({"message":42})")), R"([400] {"message":42})"},
        {badAnswer(400, Json()), "[400] null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describeRequestError(c.error), QString::fromUtf8(c.expected));
}

TEST(DescribeRequestErrorTest, OddBodiesNeverThrow) {
    // Invalid UTF-8, a very long string, a message that is an object, and status 0 with an empty
    // array: each could upset a step that converts, picks or prints the body.
    const RequestError cases[] = {
        badAnswer(502, QString::fromUtf8("\xff\xfe broken")),
        badAnswer(502, Json(std::string(10000, 'x'))),
        badAnswer(502, Json::parse(R"({"message":{"nested":[{"deep":true}]}})")),
        badAnswer(0, Json::array()),
    };
    for (const auto& error : cases) {
        QString text;
        EXPECT_NO_THROW(text = describeRequestError(error));
        // The answer can be dereferenced because badAnswer builds each of these errors from a
        // response.
        EXPECT_TRUE(text.startsWith(u'[' + QString::number(error.answer()->status) + u']'))
            << text.toStdString();
        // The body of 10000 characters cannot pass unless the description is shortened.
        EXPECT_LT(text.size(), 1000);
    }
}

TEST(DescribeRequestErrorTest, OtherFailuresShowTheirOwnText) {
    EXPECT_EQ(describeRequestError(std::runtime_error("disk gone")), QStringLiteral("disk gone"));
    EXPECT_EQ(describeRequestError(RequestError(RequestError::Kind::connection,
                                                QStringLiteral("Connection refused"))),
              QStringLiteral("Connection refused"));
}

}  // namespace
}  // namespace quendrel
