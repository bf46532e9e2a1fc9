#include "ui/common/pointer_hover.h"

#include <QCoreApplication>
#include <QHash>
#include <QHoverEvent>
#include <QQuickWindow>
#include <QSinglePointEvent>

namespace quendrel {
namespace {

// Where each window last saw the pointer move or come in, in its own coordinates; none before
// it came in and after it left. Presses and releases are left out: the window hands its hover
// out from the last move, not from a press. Watches from the application's start, so it knows
// before any dialog opens.
class PointerPlaces : public QObject {
public:
    explicit PointerPlaces(QObject* parent) : QObject(parent) {}

    static PointerPlaces* instance;

    const QPointF* of(const QWindow* window) const {
        const auto found = m_places.constFind(window);
        return found == m_places.cend() ? nullptr : &*found;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Enter:
            case QEvent::MouseMove:
                if (auto* window = qobject_cast<QQuickWindow*>(watched)) {
                    if (!m_places.contains(window))
                        connect(window, &QObject::destroyed, this,
                                [this, window] { m_places.remove(window); });
                    m_places.insert(window,
                                    static_cast<QSinglePointEvent*>(event)->scenePosition());
                }
                break;
            case QEvent::Leave:
                if (auto* window = qobject_cast<QQuickWindow*>(watched)) m_places.remove(window);
                break;
            default:
                break;
        }
        return false;
    }

private:
    QHash<const QWindow*, QPointF> m_places;
};

PointerPlaces* PointerPlaces::instance = nullptr;

void watchPointer() {
    PointerPlaces::instance = new PointerPlaces(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(PointerPlaces::instance);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(watchPointer)

void PointerHover::dropIfAway(QQuickItem* item) const {
    if (!item || !item->window()) return;
    const QPointF* seen =
        PointerPlaces::instance ? PointerPlaces::instance->of(item->window()) : nullptr;
    if (seen && item->contains(item->mapFromScene(*seen))) return;
    const QPointF scene = seen ? *seen : QPointF();
    const QPointF global = item->window()->mapToGlobal(scene);
    QHoverEvent leave(QEvent::HoverLeave, scene, global, scene);
    QCoreApplication::sendEvent(item, &leave);
}

}  // namespace quendrel
