#include "records/json.h"

#include <string>

#include <nlohmann/json.hpp>

namespace quendrel {

namespace {

// Counts brackets outside strings before the parser builds anything. Up to
// the first error the parser reads the same tokens, so it never nests deeper
// than this count.
void checkDepth(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxJsonDepth) {
                throw RecordReadError("Malformed JSON: nested deeper than " +
                                      std::to_string(maxJsonDepth) + " levels");
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

}  // namespace

Json parseJson(std::string_view text) {
    checkDepth(text);
    try {
        return Json::parse(text);
    } catch (const Json::exception& e) {
        throw RecordReadError(std::string("Malformed JSON: ") + e.what());
    }
}

}  // namespace quendrel
