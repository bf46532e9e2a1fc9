#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include <QHash>
#include <QList>
#include <QString>

namespace quendrel {

// A map from text keys that keeps insertion order (the order of a sender's
// selection, of a request's files) and finds keys in constant time.
//
// Sessions are immutable values that every status change of one file copies
// and replaces, so a copy must not cost a copy of every entry: the entries
// sit in fixed-size blocks shared between copies, and a change clones only
// the block it touches. Every block but the last is full, so that two
// versions of one map line up block by block and compare without looking
// into the blocks they still share. Not thread-safe, like the rest of the
// state: copies stay on the event loop's thread.
template <class V>
class OrderedMap {
public:
    using Entry = std::pair<QString, V>;
    static constexpr size_t blockSize = 64;

private:
    using Block = std::vector<Entry>;
    using Blocks = std::vector<std::shared_ptr<Block>>;

public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        const_iterator() = default;
        reference operator*() const { return (*(*m_blocks)[m_at / blockSize])[m_at % blockSize]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++() {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++m_at;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.m_at == b.m_at;
        }

    private:
        friend class OrderedMap;
        const_iterator(const Blocks* blocks, size_t at) : m_blocks(blocks), m_at(at) {}
        const Blocks* m_blocks = nullptr;
        size_t m_at = 0;
    };

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries) {
        for (const auto& e : entries) insert(e.first, e.second);
    }

    qsizetype size() const { return static_cast<qsizetype>(m_size); }
    bool isEmpty() const { return m_size == 0; }
    bool contains(const QString& key) const { return m_index.contains(key); }

    const V* find(const QString& key) const {
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &at(*it).second;
    }
    // Changing through the pointer changes this map alone.
    V* find(const QString& key) {
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr
                                    : &ownedBlock(*it / blockSize)[*it % blockSize].second;
    }

    // Replaces the value of an existing key in place, else appends.
    void insert(const QString& key, V value) {
        if (V* existing = find(key)) {
            *existing = std::move(value);
            return;
        }
        if (m_size % blockSize == 0) {
            m_blocks.push_back(std::make_shared<Block>());
            m_blocks.back()->reserve(blockSize);
        }
        ownedBlock(m_blocks.size() - 1).emplace_back(key, std::move(value));
        m_index.insert(key, m_size);
        ++m_size;
    }

    bool remove(const QString& key) {
        if (!contains(key)) return false;
        OrderedMap rest;
        for (const auto& [k, v] : *this)
            if (k != key) rest.insert(k, v);
        *this = std::move(rest);
        return true;
    }

    QList<QString> keys() const {
        QList<QString> out;
        out.reserve(size());
        for (const auto& e : *this) out.push_back(e.first);
        return out;
    }

    // The entry at `index` in insertion order (0 <= index < size()).
    const Entry& entryAt(qsizetype index) const { return at(static_cast<size_t>(index)); }

    const_iterator begin() const { return const_iterator(&m_blocks, 0); }
    const_iterator end() const { return const_iterator(&m_blocks, m_size); }

    // Whether the two maps hold equal values under the same keys, in any
    // order; blocks the two still share count as equal unread.
    template <class Equal>
    static bool equal(const OrderedMap& a, const OrderedMap& b, Equal&& same) {
        if (a.m_size != b.m_size) return false;
        for (size_t block = 0; block < a.m_blocks.size(); ++block) {
            if (a.m_blocks[block] == b.m_blocks[block]) continue;
            for (const auto& [key, value] : *a.m_blocks[block]) {
                const V* other = b.find(key);
                if (!other || !same(value, *other)) return false;
            }
        }
        return true;
    }

private:
    const Entry& at(size_t i) const { return (*m_blocks[i / blockSize])[i % blockSize]; }

    // The block, cloned first while another copy of the map still holds it.
    Block& ownedBlock(size_t block) {
        std::shared_ptr<Block>& held = m_blocks[block];
        if (held.use_count() > 1) {
            auto clone = std::make_shared<Block>();
            clone->reserve(blockSize);
            *clone = *held;
            held = std::move(clone);
        }
        return *held;
    }

    Blocks m_blocks;
    QHash<QString, size_t> m_index;  // shared between copies until a key is added
    size_t m_size = 0;
};

}  // namespace quendrel
