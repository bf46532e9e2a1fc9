#pragma once

#include <memory>
#include <utility>

#include "records/value_traits.h"

namespace quendrel {

// An immutable record shared by every copy of it. Long lists hold their
// records this way, so that copying a list, diffing it against an earlier
// version of itself and freeing it cost a pointer per entry rather than a
// record per entry.
template <class T>
class Shared {
public:
    Shared() : m_ptr(std::make_shared<const T>()) {}
    Shared(T value) : m_ptr(std::make_shared<const T>(std::move(value))) {}  // NOLINT: implicit

    const T& get() const { return *m_ptr; }
    const T& operator*() const { return *m_ptr; }
    const T* operator->() const { return m_ptr.get(); }

    // The same record is equal without looking inside.
    friend bool operator==(const Shared& a, const Shared& b) {
        return a.m_ptr == b.m_ptr || *a.m_ptr == *b.m_ptr;
    }
    friend size_t qHash(const Shared& v, size_t seed = 0) { return qHash(*v.m_ptr, seed); }

private:
    std::shared_ptr<const T> m_ptr;
};

template <class T>
const T& recordOf(const Shared<T>& value) {
    return value.get();
}

template <class T>
const T& recordOf(const T& value) {
    return value;
}

template <class T>
struct ValueTraits<Shared<T>> {
    static Json toJson(const Shared<T>& v) { return ValueTraits<T>::toJson(*v); }
    static Shared<T> fromJson(const Json& j) { return Shared<T>(ValueTraits<T>::fromJson(j)); }
    static QString toText(const Shared<T>& v) { return ValueTraits<T>::toText(*v); }
    static bool equal(const Shared<T>& a, const Shared<T>& b) { return a == b; }
    static size_t hash(const Shared<T>& v) { return qHash(v); }
};

}  // namespace quendrel
