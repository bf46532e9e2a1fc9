#pragma once

#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quendrel {

// Ordered so that objects keep their keys in field order on the wire and in
// the store.
using Json = nlohmann::ordered_json;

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

// Parses JSON text, failing with RecordReadError on malformed input.
Json parseJson(std::string_view text);

}  // namespace quendrel
