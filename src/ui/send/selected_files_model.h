#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>

#include "core/records/cross_file.h"

namespace quendrel {

// The files selected for sending, one row each, as the strip's cards show them. It follows the
// selection by inserting and removing rows, so cards that stay keep their state (a loaded
// preview) when others come or go.
class SelectedFilesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the Send tab's model")

public:
    enum Role {
        nameRole = Qt::UserRole + 1,
        pathRole,
        sizeTextRole,
        tooltipRole,
        labelRole,
        showsPreviewRole,
        previewSourceRole,
    };

    explicit SelectedFilesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Brings the rows to `files`: the rows both lists begin and end with stay.
    void sync(const QList<CrossFile>& files);
    void setShowPreviews(bool show);
    // The generic word of files without a short extension, in the current locale.
    void setGenericWord(const QString& word);

    const QList<CrossFile>& files() const { return m_files; }

private:
    QList<CrossFile> m_files;
    bool m_showPreviews = true;
    QString m_genericWord;
};

}  // namespace quendrel
