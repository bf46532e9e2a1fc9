#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/favorite_device.h"
#include "core/state/holder.h"
#include "core/state/task_queue.h"

namespace quendrel {

class PersistenceService;

struct AddFavoriteAction {
    FavoriteDevice device;
};
struct UpdateFavoriteAddressAction {
    QString fingerprint;
    QString alias;
    QString ip;
    int port = 0;
};
struct RemoveFavoriteAction {
    QString fingerprint;
};
struct ReorderFavoritesAction {
    qsizetype oldIndex = 0;
    qsizetype newIndex = 0;
};

// The paired devices in the user's order, one entry per fingerprint. Every
// action writes the whole list and only then replaces the value; actions run
// one after another, each from the list its predecessor left, so an address
// update racing a pairing approval loses neither.
class FavoritesNotifier : public Holder<QList<FavoriteDevice>> {
public:
    explicit FavoritesNotifier(PersistenceService& persistence, QObject* parent = nullptr);

    QCoro::Task<> dispatch(AddFavoriteAction action);
    QCoro::Task<> dispatch(UpdateFavoriteAddressAction action);
    QCoro::Task<> dispatch(RemoveFavoriteAction action);
    QCoro::Task<> dispatch(ReorderFavoritesAction action);

private:
    template <class Reduce>
    QCoro::Task<> run(Reduce reduce);

    PersistenceService& m_persistence;
    TaskQueue m_queue;
};

}  // namespace quendrel
