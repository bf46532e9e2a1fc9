#include "ui/dialogs/view_request.h"

#include <QMetaEnum>

namespace quendrel {

ViewRequest::ViewRequest(Kind kind, QObject* parent) : DialogRequest(parent), m_kind(kind) {}

QString ViewRequest::kindName() const {
    QString name = QString::fromLatin1(QMetaEnum::fromType<Kind>().valueToKey(int(m_kind)));
    if (!name.isEmpty()) name[0] = name[0].toLower();
    return name;
}

void ViewRequest::setView(QObject* view) {
    if (view == m_view) return;
    disconnect(m_viewGone);
    m_view = view;
    // A view destroyed without answering (its host went) counts as dismissed.
    if (view) m_viewGone = connect(view, &QObject::destroyed, this, &DialogRequest::dismiss);
    emit viewChanged();
}

}  // namespace quendrel
