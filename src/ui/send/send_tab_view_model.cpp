/*
 * Backs the Send tab: the strip of selected files, its measures, the upload options and the ways
 * to add files. The selection and the settings belong to their notifiers; user actions write to
 * those, and the handlers connected in the constructor bring the changes back into the list model
 * and the signals. Slow work runs as detached coroutines, which may outlast this object and so
 * keep copies or guarded pointers for use after a wait.
 */
#include "ui/send/send_tab_view_model.h"

#include <cmath>

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

#include "core/log/logger.h"
#include "core/platform/dialog_service.h"
#include "core/platform/gallery.h"
#include "core/platform/image_picker.h"
#include "core/platform/platform.h"
#include "core/state/add_files_action.h"
#include "core/state/nearby_devices_notifier.h"
#include "core/state/selected_files_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/state/transfer_hooks.h"
#include "core/store/persistence_service.h"
#include "core/util/detached.h"
#include "i18n/locale_settings.h"
#include "i18n/translation_provider.h"
#include "translations.h"
#include "ui/common/engine_singleton.h"
#include "ui/common/formatting.h"

namespace quendrel {

namespace {

// Process-wide: the divider stays where it was left until the program ends, however often the
// tab is made again; it is not stored.
double& filesAreaShare() {
    static double share = 1.0 / 3.0;
    return share;
}

const QString logName = QStringLiteral("Send");

const Logger& log() {
    static const Logger logger{logName};
    return logger;
}

// The missing facility named in the interface's language.
QString unavailableText(const UnavailableError& error) {
    const auto& words = currentTranslations().common();
    switch (error.facility()) {
        case PhoneFacility::camera:
            return words.cameraUnavailable();
        case PhoneFacility::gallery:
            return words.galleryUnavailable();
        case PhoneFacility::other:
            break;
    }
    // A facility without its own wording is told with the exception's text, untranslated.
    return QString::fromUtf8(error.what());
}

// Announces this device unless a scan runs already.
QCoro::Task<> refreshDiscovery(NearbyDevicesNotifier& nearby, TransferHooks& transfer) {
    if (nearby.value().scanningNow) co_return;
    co_await transfer.refreshAndAnnounce();
}

}  // namespace

SendTabViewModel::SendTabViewModel(Services services, DialogService& dialogs,
                                   TranslationProvider& translations, QObject* parent)
    : QObject(parent),
      m_services(services),
      m_dialogs(dialogs),
      m_translations(translations),
      m_picker(&pickWithFileDialog),
      m_ownImagePicker(std::make_unique<ImagePicker>()),
      m_opener([](QString path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }) {
    m_imagePicker = m_ownImagePicker.get();
    // The last seen options are taken before the settings are connected, so the first change is
    // compared with real values.
    m_lastOverwrite = overwriteExisting();
    m_lastUploadInfo = uploadInfo();
    m_files.setShowPreviews(services.settings.value().filePreviews);
    m_files.setGenericWord(translations.translations().inbox().fileLabel());
    m_files.sync(services.selectedFiles.value());
    connect(&services.selectedFiles, &HolderBase::changed, this, &SendTabViewModel::syncFiles);
    connect(&services.settings, &HolderBase::changed, this, [this] {
        m_files.setShowPreviews(m_services.settings.value().filePreviews);
        // The settings signal covers other settings too; without this check each of them would
        // announce the upload options.
        if (overwriteExisting() == m_lastOverwrite && uploadInfo() == m_lastUploadInfo) return;
        m_lastOverwrite = overwriteExisting();
        m_lastUploadInfo = uploadInfo();
        emit uploadOptionsChanged();
    });
    connect(&translations, &TranslationProvider::changed, this, [this] {
        m_files.setGenericWord(m_translations.translations().inbox().fileLabel());
        // The file list is the same, but headerText() is worded in the locale and has to be read
        // again.
        emit filesChanged();
    });
    // The message of a tap on a device with nothing selected leads here.
    services.addFiles.set([self = QPointer<SendTabViewModel>(this)] {
        if (self) self->addFiles();
    });
}

SendTabViewModel::~SendTabViewModel() {
    // Replaces the stored action with an empty one. A copy taken earlier may still be called
    // later, and the guarded pointer inside it then makes it do nothing.
    m_services.addFiles.set({});
}

SendTabViewModel* SendTabViewModel::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    return EngineSingleton<SendTabViewModel>::create(engine, scriptEngine);
}

void SendTabViewModel::syncFiles() {
    m_files.sync(m_services.selectedFiles.value());
    emit filesChanged();
}

QString SendTabViewModel::headerText() const {
    qint64 total = 0;
    for (const CrossFile& file : m_files.files()) total += file.size;
    return m_translations.translations().selection().filesWithText(
        {.n = m_files.rowCount(), .text = formatFileSize(total)});
}

bool SendTabViewModel::desktop() const {
    return isDesktop();
}

double SendTabViewModel::filesAreaWeight() const {
    return filesAreaShare();
}

int SendTabViewModel::previewWidth() const {
    // Scales 200 by the display's ratio and rounds: 1.5 gives 300, 1.25 gives 250.
    return int(std::lround(200 * m_previewRatio));
}

bool SendTabViewModel::overwriteExisting() const {
    return m_services.settings.value().overwriteExisting;
}

bool SendTabViewModel::uploadInfo() const {
    return m_services.settings.value().uploadInfo;
}

double SendTabViewModel::stripCardHeight(double areaHeight) const {
    return areaHeight - 76;
}

double SendTabViewModel::stripSlotWidth(double areaHeight) const {
    // The slot is at least 132 wide: an area 150 high has cards 74 high, which 120 replaces before
    // the 12 is added. An area 276 high has cards 200 high and slots of 212.
    return std::max(stripCardHeight(areaHeight), 120.0) + 12;
}

double SendTabViewModel::stripListHeight(double areaHeight) const {
    return stripCardHeight(areaHeight) + 12;
}

bool SendTabViewModel::wheelScrolls(double minimum, double maximum) const {
    return minimum != maximum;
}

double SendTabViewModel::wheelOffset(double offset, double delta, double minimum,
                                     double maximum) const {
    // std::clamp needs its upper bound not to be below the lower one, which the inner max ensures
    // when the content is shorter than the view. With bounds 0 and 100, an offset of 90 and a
    // delta of 30 stop at 100; with bounds 0 and -20 the result is 0.
    return std::clamp(offset + delta, minimum, std::max(minimum, maximum));
}

void SendTabViewModel::storeSplitWeight(double weight) {
    // A weight that is not finite, zero or negative falls back to a third, so the shared value
    // stays usable as a proportion.
    const double next = std::isfinite(weight) && weight > 0 ? weight : 1.0 / 3.0;
    if (next == filesAreaShare()) return;
    filesAreaShare() = next;
    emit filesAreaWeightChanged();
}

void SendTabViewModel::setPreviewRatio(double devicePixelRatio) {
    const int before = previewWidth();
    // Zero, negative and NaN ratios fail the comparison and become 1.
    m_previewRatio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // Compares the rounded widths, not the ratios: from 1 to 1.001 the width stays 200 and nothing
    // is announced.
    if (previewWidth() != before) emit previewWidthChanged();
}

void SendTabViewModel::addFiles() {
    // The desktop goes straight to the file dialog; elsewhere the interface is asked to show its
    // sheet of sources.
    if (desktop()) {
        pickFiles();
    } else {
        emit addFilesSheetRequested();
    }
}

void SendTabViewModel::clearSelection() {
    m_services.selectedFiles.clearSelection();
}

void SendTabViewModel::removeFile(int index) {
    if (index < 0 || index >= m_files.rowCount()) return;
    // The row number can serve as the position in the selection because syncFiles() copies the
    // selection in its order. The row itself goes when the notifier reports the change.
    m_services.selectedFiles.removeAt(index);
}

void SendTabViewModel::openFile(int index) {
    if (index < 0 || index >= m_files.rowCount()) return;
    const std::optional<QString>& path = m_files.files().at(index).path;
    // A file that has no path cannot be opened, and the tap does nothing.
    if (path && !path->isEmpty() && m_opener) m_opener(*path);
}

void SendTabViewModel::refreshDiscoveryOnStart() {
    startDetached(this, refreshDiscovery(m_services.nearby, m_services.transfer), logName,
                  QStringLiteral("Looking for devices on start"));
}

void SendTabViewModel::pickFiles() {
    startDetached(this, runPickFiles(), logName, QStringLiteral("Adding files"));
}

QCoro::Task<> SendTabViewModel::runPickFiles() {
    const FilePicker picker = m_picker;  // this object may go while the dialog is open
    co_await pickAnyFiles(m_services.selectedFiles, m_dialogs, picker);
}

// Wraps gallery and camera work so that a missing facility becomes a message. Other exceptions
// pass through to whoever awaits this task.
QCoro::Task<> SendTabViewModel::runPhoneFacility(QCoro::Task<> work) {
    const QPointer<SendTabViewModel> self(this);
    try {
        // An exception from `work` comes out of this wait, so the wait has to be inside the try.
        co_await std::move(work);
    } catch (const UnavailableError& e) {
        // Gallery and camera exist on phones only; say so rather than do nothing.
        log().info(QString::fromUtf8(e.what()));
        // `self` is tested first because m_dialogs is a member and this object may have gone
        // during the wait.
        if (self && m_dialogs.navigatorMounted()) m_dialogs.showErrorSnackBar(unavailableText(e));
    }
}

void SendTabViewModel::pickGallery(bool videos) {
    startDetached(
        this, runPhoneFacility(pickGalleryAssets(m_services.selectedFiles, *m_imagePicker, videos)),
        logName, QStringLiteral("Adding files from the gallery"));
}

void SendTabViewModel::takePhoto() {
    startDetached(this,
                  runPhoneFacility(quendrel::takePhoto(m_services.selectedFiles, *m_imagePicker)),
                  logName, QStringLiteral("Taking a photo"));
}

void SendTabViewModel::setOverwriteExisting(bool value) {
    // Nothing is announced here; uploadOptionsChanged() follows from the settings handler in the
    // constructor once the stored value differs.
    startDetached(this, m_services.settings.set(setting::overwriteExisting, value), logName,
                  QStringLiteral("Changing the upload options"));
}

void SendTabViewModel::setUploadInfo(bool value) {
    startDetached(this, m_services.settings.set(setting::uploadInfo, value), logName,
                  QStringLiteral("Changing the upload options"));
}

}  // namespace quendrel
