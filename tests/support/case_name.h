#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace quendrel::testing {

// A parameterised case's name made of the text it is about: letters and digits kept, every run
// of anything else one underscore, since a test name may hold nothing else. Never empty.
inline std::string caseName(std::string_view text) {
    std::string name;
    bool gap = false;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) {
            if (gap && !name.empty()) name += '_';
            name += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name.empty() ? std::string("none") : name;
}

// Names each case of a suite by its record's `name`.
struct ByCaseName {
    template <class Info>
    std::string operator()(const Info& info) const {
        return caseName(info.param.name);
    }
};

}  // namespace quendrel::testing
