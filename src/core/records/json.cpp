#include "core/records/json.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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

// Builds the tree from the parser's events. The library's own builder looks
// up every key in its object one by one, which makes an object of n keys cost
// n² comparisons; here a large object gets an index of its keys while it is
// built.
class TreeBuilder {
public:
    using String = Json::string_t;

    TreeBuilder(Json& root, const StreamedMember* streamed) : m_root(root), m_streamed(streamed) {}

    bool null() { return value(Json(nullptr)); }
    bool boolean(bool v) { return value(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return value(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return value(Json(v)); }
    bool number_float(Json::number_float_t v, const String&) { return value(Json(v)); }
    bool string(String& v) { return value(Json(std::move(v))); }
    bool binary(Json::binary_t& v) { return value(Json(Json::binary_t(std::move(v)))); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool key(String& k) {
        m_open.back().key = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& e) {
        throw RecordReadError(std::string("Malformed JSON: ") + e.what());
    }

private:
    struct Open {
        Json* json;
        String key;             // of the member that comes next, in an object
        bool streamed = false;  // its entries go to the streamed member's taker
        std::unordered_map<String, std::size_t> index;  // key → place, for a large object
    };
    // Below this many keys, looking through them costs less than an index.
    static constexpr std::size_t indexFrom = 16;

    bool value(Json&& v) {
        if (!m_open.empty() && m_open.back().streamed) {
            take(std::move(v));
        } else {
            place(std::move(v));
        }
        return true;
    }

    bool open(Json&& container) {
        Open* parent = m_open.empty() ? nullptr : &m_open.back();
        const bool streamedMember = m_streamed && parent && m_open.size() == 1 &&
                                    parent->json->is_object() && parent->key == m_streamed->name &&
                                    container.is_object();
        Json* made = nullptr;
        if (parent && parent->streamed) {
            m_entry = std::move(container);
            made = &m_entry;
        } else {
            made = place(std::move(container));
        }
        m_open.push_back(Open{.json = made, .streamed = streamedMember});
        return true;
    }

    bool close() {
        m_open.pop_back();
        // An entry of the streamed member is complete.
        if (!m_open.empty() && m_open.back().streamed) take(std::move(m_entry));
        return true;
    }

    void take(Json&& entry) {
        m_streamed->take(std::move(m_open.back().key), std::move(entry));
        m_entry = Json();
    }

    Json* place(Json&& v) {
        if (m_open.empty()) {
            m_root = std::move(v);
            return &m_root;
        }
        Open& parent = m_open.back();
        if (parent.json->is_array()) {
            parent.json->push_back(std::move(v));
            return &parent.json->back();
        }
        // The object's members are a vector of pairs underneath.
        auto& members =
            static_cast<Json::object_t::Container&>(parent.json->get_ref<Json::object_t&>());
        if (const std::optional<std::size_t> at = find(parent)) {
            members[*at].second = std::move(v);
            return &members[*at].second;
        }
        members.emplace_back(std::move(parent.key), std::move(v));
        if (members.size() == indexFrom) {
            for (std::size_t i = 0; i < members.size(); ++i)
                parent.index.emplace(members[i].first, i);
        } else if (members.size() > indexFrom) {
            parent.index.emplace(members.back().first, members.size() - 1);
        }
        return &members.back().second;
    }

    static std::optional<std::size_t> find(const Open& parent) {
        const auto& members = static_cast<const Json::object_t::Container&>(
            parent.json->get_ref<const Json::object_t&>());
        if (members.size() >= indexFrom) {
            const auto it = parent.index.find(parent.key);
            if (it == parent.index.end()) return std::nullopt;
            return it->second;
        }
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (members[i].first == parent.key) return i;
        }
        return std::nullopt;
    }

    Json& m_root;
    const StreamedMember* m_streamed;
    std::vector<Open> m_open;
    Json m_entry;  // the streamed member's entry being built
};

Json parse(std::string_view text, const StreamedMember* streamed) {
    checkDepth(text);
    Json root;
    TreeBuilder builder(root, streamed);
    try {
        Json::sax_parse(text, &builder);
    } catch (const Json::exception& e) {
        throw RecordReadError(std::string("Malformed JSON: ") + e.what());
    }
    return root;
}

}  // namespace

Json parseJson(std::string_view text) {
    return parse(text, nullptr);
}

Json parseJson(std::string_view text, const StreamedMember& streamed) {
    return parse(text, &streamed);
}

}  // namespace quendrel
