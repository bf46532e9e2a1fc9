#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>

namespace quendrel {

// Makes Return and Enter do on a focused button what Space does (the controls take Space only),
// for every button of the window it is placed in, those of its popups included.
class EnterKeyActivation : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit EnterKeyActivation(QQuickItem* parent = nullptr);

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QQuickWindow> m_window;
};

}  // namespace quendrel
