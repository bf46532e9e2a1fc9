#pragma once

#include <utility>
#include <vector>

#include <QHash>
#include <QString>

namespace quendrel {

// A map from text keys that keeps insertion order (the order of a sender's
// selection, of a request's files) and finds keys in constant time.
template <class V>
class OrderedMap {
public:
    using Entry = std::pair<QString, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries) {
        for (const auto& e : entries) insert(e.first, e.second);
    }

    qsizetype size() const { return static_cast<qsizetype>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    bool contains(const QString& key) const { return m_index.contains(key); }

    const V* find(const QString& key) const {
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &m_entries[*it].second;
    }
    V* find(const QString& key) {
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &m_entries[*it].second;
    }

    // Replaces the value of an existing key in place, else appends.
    void insert(const QString& key, V value) {
        if (V* existing = find(key)) {
            *existing = std::move(value);
            return;
        }
        m_index.insert(key, m_entries.size());
        m_entries.emplace_back(key, std::move(value));
    }

    bool remove(const QString& key) {
        const auto it = m_index.constFind(key);
        if (it == m_index.cend()) return false;
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(*it));
        m_index.clear();
        for (size_t i = 0; i < m_entries.size(); ++i) m_index.insert(m_entries[i].first, i);
        return true;
    }

    QList<QString> keys() const {
        QList<QString> out;
        out.reserve(size());
        for (const auto& e : m_entries) out.push_back(e.first);
        return out;
    }

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

private:
    std::vector<Entry> m_entries;
    QHash<QString, size_t> m_index;
};

}  // namespace quendrel
