#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quendrel {

// Ordered so that objects keep their keys in field order on the wire and in
// the store. Only declared here: code that builds or reads a Json includes
// <nlohmann/json.hpp> (records/json_traits.h does), the rest never parses it.
using Json = nlohmann::ordered_json;

// How a value of type T is written to JSON and read back; specialised in
// records/json_traits.h and beside the types with a JSON form of their own.
template <class T, class Enable = void>
struct JsonTraits;

// A record (or a JSON text) that cannot be read. The message is meant for the
// peer or the log, e.g. "Parameter fingerprint is missing.".
class RecordReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A single value of the wrong JSON type; turned into a RecordReadError that
// names the key by the record reader.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The deepest nesting of arrays and objects that a JSON text may have. Copying,
// writing and comparing a Json recurse once per level, so a text nested
// thousands deep would overflow the stack; no record comes near this.
inline constexpr int maxJsonDepth = 64;

// Parses JSON text, failing with RecordReadError on malformed input and on
// nesting deeper than maxJsonDepth. Every Json made from outside text comes
// from here. Time grows with the text's length alone, however many keys an
// object has; of duplicate keys the last value counts, at the first one's
// place.
Json parseJson(std::string_view text);

// One member of the top-level object whose entries (when it is an object)
// go to `take`, each as soon as it is complete, instead of into the result,
// where the member stays as an empty object. An offer of many files is
// read this way, so that its text is never held twice over as a tree.
// Whatever `take` throws ends the parse.
struct StreamedMember {
    std::string_view name;
    std::function<void(std::string key, Json entry)> take;
};
Json parseJson(std::string_view text, const StreamedMember& streamed);

}  // namespace quendrel
