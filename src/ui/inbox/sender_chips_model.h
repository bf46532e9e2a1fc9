#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace quendrel {

// The Inbox's chips: all senders (when there is a choice to make) and one per sender.
class SenderChipsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the Inbox's model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Chip {
        QString label;
        // A Material icon ligature; empty for none.
        QString icon;
        bool selected = false;
        int count = 0;
        // What choosing it selects: -1 every sender, else the sender group's index.
        int groupIndex = -1;
        bool operator==(const Chip&) const = default;
    };
    enum Role { labelRole = Qt::UserRole + 1, iconRole, selectedRole, badgeRole, groupIndexRole };

    explicit SenderChipsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_chips.size()); }
    const QList<Chip>& chips() const { return m_chips; }
    void setChips(const QList<Chip>& chips);

signals:
    void countChanged();

private:
    QList<Chip> m_chips;
};

}  // namespace quendrel
