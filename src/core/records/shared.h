#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QtGlobal>
#include <utility>

#include "core/records/value_traits.h"

namespace quendrel {

namespace detail {

// Storage for the records behind Shared<T>: the reference counts sit in one
// compact array, apart from the records, so copying or freeing a long list
// touches a few cache lines instead of every record.
template <class T>
class SharedPool {
public:
    static SharedPool& instance() {
        static SharedPool* pool = new SharedPool();  // outlives every static list
        return *pool;
    }

    quint32 add(T value) {
        if (!m_free.empty()) {
            const quint32 slot = m_free.back();
            m_free.pop_back();
            m_values[slot].emplace(std::move(value));
            m_refs[slot] = 1;
            return slot;
        }
        m_values.emplace_back(std::move(value));
        m_refs.push_back(1);
        return static_cast<quint32>(m_refs.size() - 1);
    }
    void ref(quint32 slot) { ++m_refs[slot]; }
    void unref(quint32 slot) {
        if (--m_refs[slot] == 0) {
            m_values[slot].reset();
            m_free.push_back(slot);
        }
    }
    const T& get(quint32 slot) const { return *m_values[slot]; }

private:
    std::vector<int> m_refs;
    std::deque<std::optional<T>> m_values;  // a deque never moves what it holds
    std::vector<quint32> m_free;
};

}  // namespace detail

// An immutable record shared by every copy of it. Long lists hold their
// records this way, so that copying a list, diffing it against an earlier
// version of itself and freeing it cost little per entry. Not thread-safe:
// shared records stay on the event loop's thread.
template <class T>
class Shared {
public:
    Shared() : Shared(T{}) {}
    Shared(T value) : m_slot(pool().add(std::move(value))) {}  // NOLINT: implicit
    Shared(const Shared& other) : m_slot(other.m_slot) {
        if (m_slot != none) pool().ref(m_slot);
    }
    Shared(Shared&& other) noexcept : m_slot(std::exchange(other.m_slot, none)) {}
    Shared& operator=(Shared other) noexcept {
        std::swap(m_slot, other.m_slot);
        return *this;
    }
    ~Shared() {
        if (m_slot != none) pool().unref(m_slot);
    }

    const T& get() const { return pool().get(m_slot); }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }

    // The same record, not merely an equal one: a comparison that never looks inside, so a scan
    // of a long list for one record touches only the list.
    bool sameAs(const Shared& other) const { return m_slot == other.m_slot; }

    // The same record is equal without looking inside.
    friend bool operator==(const Shared& a, const Shared& b) {
        return a.m_slot == b.m_slot || a.get() == b.get();
    }
    friend size_t qHash(const Shared& v, size_t seed = 0) { return qHash(v.get(), seed); }

private:
    static constexpr quint32 none = 0xffffffffu;
    static detail::SharedPool<T>& pool() { return detail::SharedPool<T>::instance(); }

    quint32 m_slot;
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
    static QString toText(const Shared<T>& v) { return ValueTraits<T>::toText(*v); }
    static bool equal(const Shared<T>& a, const Shared<T>& b) { return a == b; }
    static size_t hash(const Shared<T>& v) { return qHash(v); }
};

}  // namespace quendrel
