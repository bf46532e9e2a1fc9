/*
 * Reads the same JSON answer twice, once as a whole record and once token by token, and demands
 * the same outcome from both, error text included. Each path folds its result or its error into
 * one string, so a single comparison covers success and failure alike. The step count is checked
 * too, because it shows how far the stepwise reading got before it stopped.
 */
#include <string>

#include <gtest/gtest.h>

#include "core/records/record_json.h"
#include "core/records/wire_messages.h"
#include "net/send/offer_answer_reader.h"

namespace quendrel {
namespace {

std::string describe(const PreUploadResponseDto& answer) {
    // The first good case becomes `s1 a=ta b=tb c=tc`; an answer without files is the session id
    // alone.
    std::string out = answer.sessionId.toStdString();
    for (const auto& [id, token] : answer.files)
        out += " " + id.toStdString() + "=" + token.toStdString();
    return out;
}

// What the record gives when read whole: the answer, or the error's message.
std::string readWhole(const Json& answer) {
    try {
        return describe(fromJson<PreUploadResponseDto>(answer));
    } catch (const RecordReadError& e) {
        return std::string("error: ") + e.what();
    }
}

// The same, read one token per step; also counts the steps.
std::string readStepByStep(const Json& answer, int& steps) {
    try {
        OfferAnswerReader reader(answer);
        while (!reader.atEnd()) {
            reader.readNext();
            // Counted only once readNext has returned, so a token that throws is not a step. The
            // count goes out by reference and so survives the error.
            ++steps;
        }
        return describe(reader.answer());
    } catch (const RecordReadError& e) {
        return std::string("error: ") + e.what();
    }
}

TEST(OfferAnswerReader, ReadsWhatTheWholeRecordReadsWithItsErrors) {
    struct Case {
        const char* text;
        int steps;  // tokens read before the end or the error
    };
    const Case cases[] = {
        {R"({"sessionId":"s1","files":{"a":"ta","b":"tb","c":"tc"}})", 3},
        {R"({"files":{"a":"ta"},"sessionId":"s1","extra":[1,2]})", 1},
        {R"({"sessionId":"s1","files":{}})", 0},
        {R"({"sessionId":"s1","files":{"a":"ta","a":"again"}})", 1},
        {R"({"sessionId":"s1","files":{"a":"ta","b":7}})", 2},
        {R"({"sessionId":"s1","files":{"a":null}})", 0},
        {R"({"sessionId":"s1","files":{"a":"ta","b":null,"c":"tc"}})", 1},
        {R"({"sessionId":"s1","files":[]})", 0},
        {R"({"sessionId":"s1","files":null})", 0},
        {R"({"sessionId":"s1"})", 0},
        {R"({"files":{"a":"ta"}})", 0},
        {R"({"sessionId":null,"files":{"a":"ta"}})", 0},
        {R"({"sessionId":42,"files":{"a":"ta"}})", 1},
        {R"({"sessionId":{"x":1},"files":"none"})", 0},
        {R"(["s1"])", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Json answer = parseJson(c.text);
        int steps = 0;
        const std::string stepwise = readStepByStep(answer, steps);
        EXPECT_EQ(stepwise, readWhole(answer));
        // With a good `a`, a null `b` and a good `c`, one step is counted: the reading ends at `b`
        // and `c` is not reached.
        EXPECT_EQ(steps, c.steps);
    }
}

}  // namespace
}  // namespace quendrel
