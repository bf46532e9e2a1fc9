/*
 * Each dispatch() wraps its action in a function that gets a copy of the list and returns the new
 * one, or none when there is nothing to do. run() calls that function when its turn in the queue
 * has come, stores the result and only then shows it to watchers.
 */
#include "core/state/favorites_notifier.h"

#include <algorithm>

#include "core/store/persistence_service.h"

namespace quendrel {

FavoritesNotifier::FavoritesNotifier(PersistenceService& persistence, QObject* parent)
    : Holder(persistence.getFavorites(), parent), m_persistence(persistence) {}

// `reduce` gives the new list, or none to leave list and store untouched.
template <class Reduce>
QCoro::Task<> FavoritesNotifier::run(Reduce reduce) {
    // The list is read after this wait, not before: an earlier copy would miss what the actions
    // ahead in the queue changed.
    co_await m_queue.acquire();
    TaskQueue::Turn turn(m_queue);
    std::optional<QList<FavoriteDevice>> next = reduce(value());
    if (!next) co_return;
    // If the write throws, replace() is not reached and the value stays as it was.
    co_await m_persistence.setFavorites(*next);
    replace(std::move(*next));
}

QCoro::Task<> FavoritesNotifier::dispatch(AddFavoriteAction action) {
    // This function is no coroutine and may return before the work is done, so the action is
    // captured by value and lives on in run()'s frame.
    return run([action](QList<FavoriteDevice> list) -> std::optional<QList<FavoriteDevice>> {
        const auto it = std::find_if(list.begin(), list.end(), [&](const FavoriteDevice& d) {
            return d.fingerprint == action.device.fingerprint;
        });
        // A known device keeps its place: adding B again to A, B, C gives A, new B, C.
        if (it == list.end()) {
            list.append(action.device);
        } else {
            *it = action.device;
        }
        return list;
    });
}

QCoro::Task<> FavoritesNotifier::dispatch(UpdateFavoriteAddressAction action) {
    return run([action](QList<FavoriteDevice> list) -> std::optional<QList<FavoriteDevice>> {
        const auto it = std::find_if(list.begin(), list.end(), [&](const FavoriteDevice& d) {
            return d.fingerprint == action.fingerprint;
        });
        if (it == list.end()) return std::nullopt;
        if (it->alias == action.alias && it->ip == action.ip && it->port == action.port) {
            return std::nullopt;
        }
        it->alias = action.alias;
        it->ip = action.ip;
        it->port = action.port;
        return list;
    });
}

QCoro::Task<> FavoritesNotifier::dispatch(RemoveFavoriteAction action) {
    return run([action](QList<FavoriteDevice> list) -> std::optional<QList<FavoriteDevice>> {
        // With no match the equal list is still written, but replace() tells watchers nothing.
        list.removeIf([&](const FavoriteDevice& d) { return d.fingerprint == action.fingerprint; });
        return list;
    });
}

QCoro::Task<> FavoritesNotifier::dispatch(ReorderFavoritesAction action) {
    return run([action](QList<FavoriteDevice> list) -> std::optional<QList<FavoriteDevice>> {
        // An empty list gives -1, so every index is refused.
        const qsizetype last = list.size() - 1;
        if (action.oldIndex < 0 || action.oldIndex > last || action.newIndex < 0 ||
            action.newIndex > last) {
            return std::nullopt;
        }
        // newIndex is the place in the finished list: moving 0 to 2 turns A, B, C into B, C, A.
        list.move(action.oldIndex, action.newIndex);
        return list;
    });
}

}  // namespace quendrel
