#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include <QHash>
#include <QList>
#include <QString>

#include "records/record.h"
#include "store/preferences_store.h"

namespace quendrel {

// A list of records stored as rows of the preferences store. Writing a new
// list applies only the difference to what is stored: rows that stay keep
// their text (never encoded again) and their position, moved rows get a new
// position, and only new records are encoded. A row that cannot be read is
// kept as it is, so a write never drops it.
template <Record T>
class PersistedList {
public:
    struct Problem {
        qint64 rowId;
        QString error;
    };

    PersistedList(PreferencesStore& store, QString key) : m_store(store), m_key(std::move(key)) {}

    // Reads the rows from the store; gives the rows that could not be read.
    std::vector<Problem> load() {
        m_rows.clear();
        m_records.clear();
        std::vector<Problem> problems;
        for (ListRow& row : m_store.readList(m_key)) {
            Row cached{row.id, row.pos, std::nullopt};
            try {
                cached.record = fromJsonText<T>(std::string_view(row.text.constData(),
                                                                 static_cast<size_t>(row.text.size())));
                m_records.push_back(*cached.record);
            } catch (const RecordReadError& e) {
                problems.push_back(Problem{row.id, QString::fromUtf8(e.what())});
            }
            m_rows.push_back(std::move(cached));
        }
        return problems;
    }

    const QList<T>& records() const { return m_records; }

    // Makes `next` the stored list. On failure nothing changes.
    void write(const QList<T>& next) {
        Plan plan = makePlan(next);
        ListEdit edit;
        edit.removedIds = plan.removedIds;
        edit.movedRows = plan.moves;
        for (const Place& place : plan.places) {
            if (place.rowId == 0) {
                edit.insertedRows.emplace_back(
                    place.pos, QByteArray::fromStdString(toJsonText(next[place.index])));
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

    // Forgets the cached rows after the store was cleared.
    void reset() {
        m_rows.clear();
        m_records.clear();
    }

private:
    static constexpr qint64 gap = qint64(1) << 20;

    struct Row {
        qint64 id;
        qint64 pos;
        std::optional<T> record;  // none: a row that could not be read
    };
    // Where one record of the new list will stand.
    struct Place {
        qsizetype index;  // in the new list
        qint64 rowId;     // 0: a new row
        qint64 pos;
    };
    struct Plan {
        std::vector<Place> places;  // one per record of the new list, in order
        std::vector<qint64> removedIds;
        std::vector<std::pair<qint64, qint64>> moves;
        bool renumbered = false;
    };

    Plan makePlan(const QList<T>& next) const {
        std::vector<size_t> good;  // indices into m_rows of readable rows
        good.reserve(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].record) good.push_back(i);
        }
        const size_t g = good.size();
        const size_t n = static_cast<size_t>(next.size());

        size_t prefix = 0;
        while (prefix < g && prefix < n && *m_rows[good[prefix]].record == next[prefix]) ++prefix;
        size_t suffix = 0;
        while (suffix < g - prefix && suffix < n - prefix &&
               *m_rows[good[g - 1 - suffix]].record == next[n - 1 - suffix]) {
            ++suffix;
        }

        // For each new record, the old row (index into `good`) it reuses.
        std::vector<std::optional<size_t>> reuse(n);
        for (size_t k = 0; k < prefix; ++k) reuse[k] = k;
        for (size_t k = 0; k < suffix; ++k) reuse[n - 1 - k] = g - 1 - k;

        // In the middle, pair equal records, then keep the longest run that
        // is already in order; the other pairs move.
        QHash<T, std::vector<size_t>> oldByRecord;
        for (size_t i = g - suffix; i-- > prefix;) oldByRecord[*m_rows[good[i]].record].push_back(i);
        std::vector<size_t> matchedNew;
        for (size_t k = prefix; k < n - suffix; ++k) {
            auto it = oldByRecord.find(next[static_cast<qsizetype>(k)]);
            if (it != oldByRecord.end() && !it->empty()) {
                reuse[k] = it->back();
                it->pop_back();
                matchedNew.push_back(k);
            }
        }
        std::vector<bool> keepsPosition(n, false);
        for (size_t k = 0; k < prefix; ++k) keepsPosition[k] = true;
        for (size_t k = n - suffix; k < n; ++k) keepsPosition[k] = true;
        for (size_t k : longestIncreasingRun(matchedNew, reuse)) keepsPosition[k] = true;

        Plan plan;
        std::vector<bool> oldUsed(g, false);
        for (size_t k = 0; k < n; ++k) {
            if (reuse[k]) oldUsed[*reuse[k]] = true;
        }
        for (size_t i = 0; i < g; ++i) {
            if (!oldUsed[i]) plan.removedIds.push_back(m_rows[good[i]].id);
        }

        plan.places.resize(n);
        for (size_t k = 0; k < n; ++k) {
            plan.places[k].index = static_cast<qsizetype>(k);
            plan.places[k].rowId = reuse[k] ? m_rows[good[*reuse[k]]].id : 0;
            plan.places[k].pos = keepsPosition[k] ? m_rows[good[*reuse[k]]].pos : 0;
        }
        if (!placeBetweenKept(plan.places, keepsPosition)) {
            renumber(plan, reuse, good);
            return plan;
        }
        for (size_t k = 0; k < n; ++k) {
            if (!keepsPosition[k] && plan.places[k].rowId != 0) {
                plan.moves.emplace_back(plan.places[k].rowId, plan.places[k].pos);
            }
        }
        return plan;
    }

    // Indices k (from `matched`, in order) whose old positions form the
    // longest increasing run.
    static std::vector<size_t> longestIncreasingRun(const std::vector<size_t>& matched,
                                                    const std::vector<std::optional<size_t>>& reuse) {
        std::vector<size_t> tails;  // index into matched
        std::vector<std::ptrdiff_t> previous(matched.size(), -1);
        for (size_t m = 0; m < matched.size(); ++m) {
            const size_t value = *reuse[matched[m]];
            const auto at = std::lower_bound(tails.begin(), tails.end(), value,
                                             [&](size_t t, size_t v) { return *reuse[matched[t]] < v; });
            if (at != tails.begin()) previous[m] = static_cast<std::ptrdiff_t>(*(at - 1));
            if (at == tails.end()) {
                tails.push_back(m);
            } else {
                *at = m;
            }
        }
        std::vector<size_t> run;
        for (std::ptrdiff_t m = tails.empty() ? -1 : static_cast<std::ptrdiff_t>(tails.back()); m >= 0;
             m = previous[static_cast<size_t>(m)]) {
            run.push_back(matched[static_cast<size_t>(m)]);
        }
        return run;
    }

    // Gives positions to the places that do not keep theirs, evenly between
    // their kept neighbours. False when some gap is too narrow.
    static bool placeBetweenKept(std::vector<Place>& places, const std::vector<bool>& keeps) {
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
            const bool hasLow = k > 0;
            const bool hasHigh = end < n;
            const qint64 low = hasLow ? places[k - 1].pos : 0;
            const qint64 high = hasHigh ? places[end].pos : 0;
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

    // Spreads every row (unreadable ones after the readable row they
    // followed) over fresh, evenly spaced positions.
    void renumber(Plan& plan, const std::vector<std::optional<size_t>>& reuse,
                  const std::vector<size_t>& good) const {
        plan.moves.clear();
        plan.renumbered = true;
        // Unreadable rows, grouped after the nearest earlier readable row that survives.
        std::vector<bool> survives(m_rows.size(), false);
        for (const auto& r : reuse) {
            if (r) survives[good[*r]] = true;
        }
        QHash<qint64, std::vector<size_t>> anchoredTo;  // row id (0: front) -> unreadable rows
        qint64 anchor = 0;
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (!m_rows[i].record) {
                anchoredTo[anchor].push_back(i);
            } else if (survives[i]) {
                anchor = m_rows[i].id;
            }
        }
        QHash<qint64, qint64> oldPos;
        for (const Row& row : m_rows) oldPos.insert(row.id, row.pos);
        qint64 pos = 0;
        auto placeUnreadable = [&](size_t rowIndex) {
            pos += gap;
            if (m_rows[rowIndex].pos != pos) plan.moves.emplace_back(m_rows[rowIndex].id, pos);
        };
        for (size_t i : anchoredTo.value(0)) placeUnreadable(i);
        for (Place& place : plan.places) {
            pos += gap;
            place.pos = pos;
            if (place.rowId == 0) continue;
            if (oldPos.value(place.rowId) != pos) plan.moves.emplace_back(place.rowId, pos);
            for (size_t i : anchoredTo.value(place.rowId)) placeUnreadable(i);
        }
    }

    void applyPlan(const Plan& plan, const std::vector<qint64>& insertedIds, const QList<T>& next) {
        std::vector<Row> readable;
        readable.reserve(plan.places.size());
        size_t inserted = 0;
        for (const Place& place : plan.places) {
            const qint64 id = place.rowId != 0 ? place.rowId : insertedIds[inserted++];
            readable.push_back(Row{id, place.pos, next[place.index]});
        }
        std::vector<Row> unreadable;
        QHash<qint64, qint64> movedTo;
        for (const auto& [id, pos] : plan.moves) movedTo.insert(id, pos);
        for (const Row& row : m_rows) {
            if (!row.record) unreadable.push_back(Row{row.id, movedTo.value(row.id, row.pos), std::nullopt});
        }
        std::sort(unreadable.begin(), unreadable.end(),
                  [](const Row& a, const Row& b) { return a.pos < b.pos || (a.pos == b.pos && a.id < b.id); });
        std::vector<Row> merged;
        merged.reserve(readable.size() + unreadable.size());
        std::merge(std::make_move_iterator(readable.begin()), std::make_move_iterator(readable.end()),
                   std::make_move_iterator(unreadable.begin()), std::make_move_iterator(unreadable.end()),
                   std::back_inserter(merged),
                   [](const Row& a, const Row& b) { return a.pos < b.pos || (a.pos == b.pos && a.id < b.id); });
        m_rows = std::move(merged);
        m_records = next;
    }

    PreferencesStore& m_store;
    QString m_key;
    std::vector<Row> m_rows;  // in stored order
    QList<T> m_records;       // the readable rows' records, in order
};

}  // namespace quendrel
