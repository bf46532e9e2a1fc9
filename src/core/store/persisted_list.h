#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include <QHash>
#include <QList>
#include <QString>

#include "core/records/record.h"
#include "core/records/shared.h"
#include "core/store/preferences_store.h"

namespace quendrel {

// A list of records stored as rows of the preferences store. Writing a new
// list applies only the difference to what is stored: rows that stay keep
// their text (never encoded again) and their position, moved rows get a new
// position, and only new records are encoded. The work outside the changed
// stretch is one cheap comparison per record. A row that cannot be read is
// kept as it is, so a write never drops it. `E` is the record itself or a
// Shared record. Whoever calls load or write includes records/record_json.h,
// where the records' JSON text is defined.
template <class E>
class PersistedList {
    using T = std::remove_cvref_t<decltype(recordOf(std::declval<const E&>()))>;

public:
    struct Problem {
        qint64 rowId;
        QString error;
    };

    PersistedList(PreferencesStore& store, QString key) : m_store(store), m_key(std::move(key)) {}

    // Reads the rows from the store, one at a time, each record as `shape` leaves it (an equal
    // record: strings shared between records, say); gives the rows that could not be read.
    std::vector<Problem> load(const std::function<void(T&)>& shape = {}) {
        reset();
        std::vector<Problem> problems;
        m_store.readList(m_key, [&](qint64 id, qint64 pos, std::string_view text) {
            readRow(id, pos, text, shape, problems);
        });
        return problems;
    }

    // Reads the list a part at a time, as load() reads it whole: each call reads at most `count`
    // rows after those read since the last reset() and adds the rows that could not be read to
    // `problems`. True once the last row is read. Nothing may write the list between the parts.
    bool loadPart(qsizetype count, std::vector<Problem>& problems,
                  const std::function<void(T&)>& shape = {}) {
        const qsizetype read = m_store.readListPart(
            m_key, m_lastRead, count, [&](qint64 id, qint64 pos, std::string_view text) {
                m_lastRead.emplace(pos, id);
                readRow(id, pos, text, shape, problems);
            });
        return read < count;
    }

    const QList<E>& records() const { return m_records; }

    // Makes `next` the stored list. On failure nothing changes.
    void write(const QList<E>& next) {
        Plan plan = makePlan(next);
        ListEdit edit;
        edit.removedIds = std::move(plan.removedIds);
        edit.movedRows = plan.moves;
        for (const Place& place : plan.places) {
            if (place.rowId == 0) {
                edit.insertedRows.emplace_back(
                    place.pos, QByteArray::fromStdString(toJsonText(recordOf(next[place.index]))));
            }
        }
        if (m_store.hasList(m_key) && edit.removedIds.empty() && edit.movedRows.empty() &&
            edit.insertedRows.empty()) {
            m_records = next;
            return;
        }
        const std::vector<qint64> ids = m_store.editList(m_key, edit);
        applyPlan(plan, ids, next);
    }

    // Makes `record` followed by the stored list the stored list: one row
    // written, whatever the length. The list grows in place, so it costs no
    // copy of the others when nobody else holds records(). On failure
    // nothing changes.
    void prepend(const E& record) { splice(record, {}); }

    // Takes the records at `removedAt` (indices into records(), ascending)
    // out of the stored list and puts `front`, when given, first: one row
    // written and one deleted per record taken, whatever the length, in place
    // as prepend() is. On failure nothing changes.
    void splice(const std::optional<E>& front, const std::vector<qsizetype>& removedAt) {
        if (front && !m_rows.empty() &&
            m_rows.front().pos < std::numeric_limits<qint64>::min() + 2 * gap) {
            QList<E> next = m_records;  // no room left in front: renumbered
            for (auto it = removedAt.rbegin(); it != removedAt.rend(); ++it) next.removeAt(*it);
            next.prepend(*front);
            write(next);
            return;
        }
        const qint64 pos = m_rows.empty() ? gap : m_rows.front().pos - gap;
        ListEdit edit;
        edit.removedIds.reserve(removedAt.size());
        for (qsizetype at : removedAt)
            edit.removedIds.push_back(m_rows[static_cast<size_t>(at)].id);
        if (front) {
            edit.insertedRows.emplace_back(pos,
                                           QByteArray::fromStdString(toJsonText(recordOf(*front))));
        }
        const std::vector<qint64> ids = m_store.editList(m_key, edit);
        for (auto it = removedAt.rbegin(); it != removedAt.rend(); ++it) {
            m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(*it));
            m_records.removeAt(*it);
        }
        if (front) {
            m_rows.push_front(RowRef{ids.front(), pos});
            m_records.prepend(*front);
        }
    }

    // Forgets the cached rows after the store was cleared.
    void reset() {
        m_lastRead.reset();
        m_rows.clear();
        m_unreadable.clear();
        m_records.clear();
    }

private:
    static constexpr qint64 gap = qint64(1) << 20;

    void readRow(qint64 id, qint64 pos, std::string_view text, const std::function<void(T&)>& shape,
                 std::vector<Problem>& problems) {
        try {
            T record = fromJsonText<T>(text);
            if (shape) shape(record);
            m_records.push_back(E(std::move(record)));
            m_rows.push_back(RowRef{id, pos});
        } catch (const RecordReadError& e) {
            m_unreadable.push_back(RowRef{id, pos});
            problems.push_back(Problem{id, QString::fromUtf8(e.what())});
        }
    }

    struct RowRef {
        qint64 id;
        qint64 pos;
    };
    // Where one record of the changed stretch of the new list will stand.
    struct Place {
        qsizetype index;  // in the new list
        qint64 rowId;     // 0: a new row
        qint64 pos;
    };
    // The position just outside the changed stretch, where there is a row.
    struct Bound {
        bool present;
        qint64 pos;
    };
    struct Plan {
        size_t first = 0;           // the changed stretch starts here in both lists
        size_t oldCount = 0;        // its length in the old list
        std::vector<Place> places;  // its records in the new list, in order
        std::vector<qint64> removedIds;
        std::vector<std::pair<qint64, qint64>> moves;
        bool renumbered = false;  // places then covers the whole new list
    };

    Plan makePlan(const QList<E>& next) const {
        const size_t g = m_rows.size();
        const size_t n = static_cast<size_t>(next.size());
        auto old = [&](size_t i) -> const E& { return m_records[static_cast<qsizetype>(i)]; };
        auto fresh = [&](size_t k) -> const E& { return next[static_cast<qsizetype>(k)]; };

        size_t prefix = 0;
        while (prefix < g && prefix < n && old(prefix) == fresh(prefix)) ++prefix;
        size_t suffix = 0;
        while (suffix < g - prefix && suffix < n - prefix &&
               old(g - 1 - suffix) == fresh(n - 1 - suffix)) {
            ++suffix;
        }

        Plan plan;
        plan.first = prefix;
        plan.oldCount = g - prefix - suffix;
        const size_t count = n - prefix - suffix;

        // In the stretch, pair equal records, then keep the longest run that
        // is already in order; the other pairs move, the rest come and go.
        QHash<E, std::vector<size_t>> oldByRecord;
        for (size_t i = g - suffix; i-- > prefix;) oldByRecord[old(i)].push_back(i);
        std::vector<std::optional<size_t>> reuse(count);
        std::vector<size_t> matched;
        for (size_t k = 0; k < count; ++k) {
            auto it = oldByRecord.find(fresh(prefix + k));
            if (it != oldByRecord.end() && !it->empty()) {
                reuse[k] = it->back();
                it->pop_back();
                matched.push_back(k);
            }
        }
        std::vector<bool> keeps(count, false);
        for (size_t k : longestIncreasingRun(matched, reuse)) keeps[k] = true;

        std::vector<bool> oldUsed(plan.oldCount, false);
        for (const auto& r : reuse) {
            if (r) oldUsed[*r - prefix] = true;
        }
        for (size_t i = 0; i < plan.oldCount; ++i) {
            if (!oldUsed[i]) plan.removedIds.push_back(m_rows[prefix + i].id);
        }

        plan.places.resize(count);
        for (size_t k = 0; k < count; ++k) {
            plan.places[k].index = static_cast<qsizetype>(prefix + k);
            plan.places[k].rowId = reuse[k] ? m_rows[*reuse[k]].id : 0;
            plan.places[k].pos = keeps[k] ? m_rows[*reuse[k]].pos : 0;
        }
        const Bound low{prefix > 0, prefix > 0 ? m_rows[prefix - 1].pos : 0};
        const Bound high{suffix > 0, suffix > 0 ? m_rows[g - suffix].pos : 0};
        if (!placeBetweenKept(plan.places, keeps, low, high)) {
            renumber(plan, next);
            return plan;
        }
        for (size_t k = 0; k < count; ++k) {
            if (!keeps[k] && plan.places[k].rowId != 0) {
                plan.moves.emplace_back(plan.places[k].rowId, plan.places[k].pos);
            }
        }
        return plan;
    }

    // Indices k (from `matched`, in order) whose old rows form the longest
    // increasing run.
    static std::vector<size_t> longestIncreasingRun(
        const std::vector<size_t>& matched, const std::vector<std::optional<size_t>>& reuse) {
        std::vector<size_t> tails;  // index into matched
        std::vector<std::ptrdiff_t> previous(matched.size(), -1);
        for (size_t m = 0; m < matched.size(); ++m) {
            const size_t value = *reuse[matched[m]];
            const auto at =
                std::lower_bound(tails.begin(), tails.end(), value,
                                 [&](size_t t, size_t v) { return *reuse[matched[t]] < v; });
            if (at != tails.begin()) previous[m] = static_cast<std::ptrdiff_t>(*(at - 1));
            if (at == tails.end()) {
                tails.push_back(m);
            } else {
                *at = m;
            }
        }
        std::vector<size_t> run;
        for (std::ptrdiff_t m = tails.empty() ? -1 : static_cast<std::ptrdiff_t>(tails.back());
             m >= 0; m = previous[static_cast<size_t>(m)]) {
            run.push_back(matched[static_cast<size_t>(m)]);
        }
        return run;
    }

    // Gives positions to the places that do not keep theirs, evenly between
    // their kept neighbours (or the stretch's bounds). False when some gap is
    // too narrow.
    static bool placeBetweenKept(std::vector<Place>& places, const std::vector<bool>& keeps,
                                 Bound outerLow, Bound outerHigh) {
        const size_t n = places.size();
        size_t k = 0;
        while (k < n) {
            if (keeps[k]) {
                ++k;
                continue;
            }
            size_t end = k;
            while (end < n && !keeps[end]) ++end;
            const qint64 count = static_cast<qint64>(end - k);
            const bool hasLow = k > 0 || outerLow.present;
            const bool hasHigh = end < n || outerHigh.present;
            const qint64 low = k > 0 ? places[k - 1].pos : outerLow.pos;
            const qint64 high = end < n ? places[end].pos : outerHigh.pos;
            if (hasLow && hasHigh && high - low - 1 < count) return false;
            for (qint64 t = 0; t < count; ++t) {
                qint64 pos;
                if (!hasLow && !hasHigh) {
                    pos = (t + 1) * gap;
                } else if (!hasLow) {
                    pos = high - (count - t) * gap;
                } else if (!hasHigh) {
                    pos = low + (t + 1) * gap;
                } else {
                    pos = low + (high - low) / (count + 1) * (t + 1);
                }
                places[k + static_cast<size_t>(t)].pos = pos;
            }
            k = end;
        }
        return true;
    }

    // Spreads every row over fresh, evenly spaced positions; an unreadable
    // row stays after the readable row it followed.
    void renumber(Plan& plan, const QList<E>& next) const {
        const size_t g = m_rows.size();
        // Every record of the new list, reusing the rows the plan reuses.
        std::vector<Place> all;
        all.reserve(static_cast<size_t>(next.size()));
        for (size_t k = 0; k < plan.first; ++k) {
            all.push_back(Place{static_cast<qsizetype>(k), m_rows[k].id, 0});
        }
        for (const Place& place : plan.places) all.push_back(Place{place.index, place.rowId, 0});
        const size_t suffix = g - plan.first - plan.oldCount;
        for (size_t j = 0; j < suffix; ++j) {
            all.push_back(Place{static_cast<qsizetype>(all.size()), m_rows[g - suffix + j].id, 0});
        }

        // Unreadable rows, grouped after the nearest earlier readable row that survives.
        QHash<qint64, qint64> oldPos;
        for (const RowRef& row : m_rows) oldPos.insert(row.id, row.pos);
        QHash<qint64, bool> survives;
        for (const Place& place : all) {
            if (place.rowId != 0) survives.insert(place.rowId, true);
        }
        QHash<qint64, std::vector<RowRef>> anchoredTo;  // row id (0: front) -> unreadable rows
        size_t r = 0;
        qint64 anchor = 0;
        for (const RowRef& bad : m_unreadable) {
            while (r < g && (m_rows[r].pos < bad.pos ||
                             (m_rows[r].pos == bad.pos && m_rows[r].id < bad.id))) {
                if (survives.contains(m_rows[r].id)) anchor = m_rows[r].id;
                ++r;
            }
            anchoredTo[anchor].push_back(bad);
        }

        plan.moves.clear();
        qint64 pos = 0;
        auto placeUnreadable = [&](qint64 after) {
            for (const RowRef& bad : anchoredTo.value(after)) {
                pos += gap;
                if (bad.pos != pos) plan.moves.emplace_back(bad.id, pos);
            }
        };
        placeUnreadable(0);
        for (Place& place : all) {
            pos += gap;
            place.pos = pos;
            if (place.rowId == 0) continue;
            if (oldPos.value(place.rowId) != pos) plan.moves.emplace_back(place.rowId, pos);
            placeUnreadable(place.rowId);
        }
        plan.renumbered = true;
        plan.first = 0;
        plan.oldCount = g;
        plan.places = std::move(all);
    }

    void applyPlan(const Plan& plan, const std::vector<qint64>& insertedIds, const QList<E>& next) {
        std::vector<RowRef> stretch;
        stretch.reserve(plan.places.size());
        size_t inserted = 0;
        for (const Place& place : plan.places) {
            stretch.push_back(
                RowRef{place.rowId != 0 ? place.rowId : insertedIds[inserted++], place.pos});
        }
        const auto from = m_rows.begin() + static_cast<std::ptrdiff_t>(plan.first);
        const auto to = from + static_cast<std::ptrdiff_t>(plan.oldCount);
        m_rows.insert(m_rows.erase(from, to), stretch.begin(), stretch.end());
        if (plan.renumbered) {
            QHash<qint64, qint64> movedTo;
            for (const auto& [id, pos] : plan.moves) movedTo.insert(id, pos);
            for (RowRef& bad : m_unreadable) bad.pos = movedTo.value(bad.id, bad.pos);
        }
        m_records = next;
    }

    PreferencesStore& m_store;
    QString m_key;
    std::deque<RowRef> m_rows;         // the readable rows, in the order of m_records
    std::vector<RowRef> m_unreadable;  // rows kept as they are, in stored order
    QList<E> m_records;
    // The last row (its position and id) a part of the list was read up to.
    std::optional<std::pair<qint64, qint64>> m_lastRead;
};

}  // namespace quendrel
