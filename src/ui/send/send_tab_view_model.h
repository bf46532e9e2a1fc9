#pragma once

#include <memory>

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "ui/send/file_picking.h"
#include "ui/send/selected_files_model.h"

class QJSEngine;
class QQmlEngine;

namespace quendrel {

class DialogService;
class AddFilesAction;
class ImagePicker;
class NearbyDevicesNotifier;
class SelectedFilesNotifier;
class SettingsNotifier;
class TransferHooks;
class TranslationProvider;

// What the Send tab's files area shows and does: the selected files, the strip's sizes, the
// split between files and receivers, the menu and the ways of adding files, and the two
// upload options.
class SendTabViewModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SendTabModel)
    QML_SINGLETON
    Q_PROPERTY(quendrel::SelectedFilesModel* files READ files CONSTANT)
    Q_PROPERTY(bool hasFiles READ hasFiles NOTIFY filesChanged)
    Q_PROPERTY(QString headerText READ headerText NOTIFY filesChanged)
    Q_PROPERTY(bool desktop READ desktop CONSTANT)
    Q_PROPERTY(int removeButtonSize READ removeButtonSize CONSTANT)
    Q_PROPERTY(double minFilesAreaHeight READ minFilesAreaHeight CONSTANT)
    Q_PROPERTY(double filesAreaWeight READ filesAreaWeight NOTIFY filesAreaWeightChanged)
    Q_PROPERTY(int previewWidth READ previewWidth NOTIFY previewWidthChanged)
    Q_PROPERTY(bool overwriteExisting READ overwriteExisting NOTIFY uploadOptionsChanged)
    Q_PROPERTY(bool uploadInfo READ uploadInfo NOTIFY uploadOptionsChanged)

public:
    struct Services {
        SelectedFilesNotifier& selectedFiles;
        SettingsNotifier& settings;
        NearbyDevicesNotifier& nearby;
        TransferHooks& transfer;
        // Offered while this tab exists.
        AddFilesAction& addFiles;
    };

    SendTabViewModel(Services services, DialogService& dialogs, TranslationProvider& translations,
                     QObject* parent = nullptr);
    ~SendTabViewModel() override;
    // The instance provided for `engine` (EngineSingleton).
    static SendTabViewModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    SelectedFilesModel* files() { return &m_files; }
    bool hasFiles() const { return m_files.rowCount() > 0; }
    QString headerText() const;
    bool desktop() const;
    int removeButtonSize() const { return desktop() ? 24 : 48; }
    double minFilesAreaHeight() const { return 128; }
    // The files area's share of the tab's height; kept while the program runs, so a tab made
    // again opens where the divider was left.
    double filesAreaWeight() const;
    // The width previews are decoded at, in device pixels.
    int previewWidth() const;
    bool overwriteExisting() const;
    bool uploadInfo() const;

    // The strip, for a files area `areaHeight` high: the cards' height, the width each card
    // takes in the list, and the list's height.
    Q_INVOKABLE double stripCardHeight(double areaHeight) const;
    Q_INVOKABLE double stripSlotWidth(double areaHeight) const;
    Q_INVOKABLE double stripListHeight(double areaHeight) const;
    // Whether the wheel moves a list whose offsets run from `minimum` to `maximum`, and where to.
    Q_INVOKABLE bool wheelScrolls(double minimum, double maximum) const;
    Q_INVOKABLE double wheelOffset(double offset, double delta, double minimum,
                                   double maximum) const;
    Q_INVOKABLE void storeSplitWeight(double weight);
    Q_INVOKABLE void setPreviewRatio(double devicePixelRatio);

    // The add surface and the menu's add entry: the file dialog on a desktop system, the
    // add-files sheet elsewhere.
    Q_INVOKABLE void addFiles();
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void removeFile(int index);
    Q_INVOKABLE void openFile(int index);
    Q_INVOKABLE void refreshDiscoveryOnStart();
    // The add-files sheet's entries.
    Q_INVOKABLE void pickFiles();
    Q_INVOKABLE void pickGallery(bool videos);
    Q_INVOKABLE void takePhoto();
    Q_INVOKABLE void setOverwriteExisting(bool value);
    Q_INVOKABLE void setUploadInfo(bool value);

    QCoro::Task<> runPickFiles();
    // Tests put a scripted file dialog and image picker in place of the system's.
    void setFilePicker(FilePicker picker) { m_picker = std::move(picker); }
    void setImagePicker(ImagePicker* picker) { m_imagePicker = picker; }
    // What opening a file does (the system's default application); tests record it.
    void setFileOpener(std::function<void(QString)> opener) { m_opener = std::move(opener); }

signals:
    void filesChanged();
    void filesAreaWeightChanged();
    void previewWidthChanged();
    void uploadOptionsChanged();
    // Phones and tablets: the add-files sheet should open.
    void addFilesSheetRequested();

private:
    void syncFiles();
    QCoro::Task<> runPhoneFacility(QCoro::Task<> work);

    const Services m_services;
    DialogService& m_dialogs;
    TranslationProvider& m_translations;
    SelectedFilesModel m_files;
    FilePicker m_picker;
    ImagePicker* m_imagePicker = nullptr;
    std::unique_ptr<ImagePicker> m_ownImagePicker;
    std::function<void(QString)> m_opener;
    double m_previewRatio = 1;
    bool m_lastOverwrite = false;
    bool m_lastUploadInfo = true;
};

}  // namespace quendrel
