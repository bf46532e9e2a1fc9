#pragma once

#include <optional>
#include <vector>

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

#include "core/records/history_entry.h"

namespace quendrel {

// The received files the Inbox shows, one row each. A new list is applied as removed, inserted
// and changed rows, so an arriving file inserts one row however long the history is, and rows on
// screen keep their items. The subtitle is made only for rows a view asks for.
class InboxEntriesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the Inbox's model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Row {
        Shared<HistoryEntry> entry;
        // The sender's name in the subtitle, while every sender is shown.
        std::optional<QString> alias;
        bool selected = false;
        bool operator==(const Row&) const = default;
    };
    enum Role {
        idRole = Qt::UserRole + 1,
        fileNameRole,
        filePathRole,
        sizeTextRole,
        subtitleRole,
        labelRole,
        showsPreviewRole,
        previewSourceRole,
        unreadRole,
        selectedRole,
    };

    explicit InboxEntriesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_rows.size()); }
    const QList<Row>& rows() const { return m_rows; }
    void setRows(QList<Row> rows);
    // A file arrived and goes first: one row inserted, nothing compared.
    void prependRow(Row row);
    // The rows at `removedAt` (ascending) go, in runs, and `front` goes first, in one insertion:
    // what a frame's arrivals and replacements change, at the cost of what changed.
    void spliceRows(const std::vector<int>& removedAt, QList<Row> front);
    // Where received files lie, whether pictures show, the generic word of the type label; each
    // change refreshes the rows that show it.
    void setUploadPath(const QString& path);
    void setShowPreviews(bool show);
    void setGenericWord(const QString& word);
    // The locale changed: subtitles are written anew.
    void refreshTexts();

signals:
    void countChanged();

private:
    void changedRange(int first, int last, const QList<int>& roles = {});
    QString subtitleAt(int row) const;

    QList<Row> m_rows;
    // Subtitles already made, by entry id, for the rows a view asked for: a few screens' worth,
    // never one per row of a long history. An entry's subtitle is forgotten when its row changes.
    static constexpr qsizetype subtitlesKept = 512;
    mutable QHash<QString, QString> m_subtitles;
    QString m_uploadPath;
    bool m_showPreviews = true;
    QString m_genericWord;
};

}  // namespace quendrel
