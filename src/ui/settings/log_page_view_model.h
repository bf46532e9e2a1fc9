#pragma once

#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/platform/device_information.h"
#include "core/platform/display_service.h"
#include "ui/common/text_rows_model.h"
#include "ui/settings/log_texts.h"

namespace quendrel {

class DialogService;
class LogsNotifier;
class NetworkStateNotifier;
class PersistenceService;
class ReceiveHistoryNotifier;
class ServerNotifier;
class SettingsNotifier;
class TransferHooks;

// What the log page reads of the system besides the state holders.
struct LogPageEnvironment {
    DeviceInformation* deviceInformation = nullptr;
    // Null on systems without a list of displays (phones, tablets).
    DisplayService* displays = nullptr;
    QString osName;
    QString osVersion;
    QString localeName;
    QString executablePath;

    // This process on this system.
    static LogPageEnvironment current(DeviceInformation& deviceInformation,
                                      DisplayService* displays);
};

// One opened log and information page: the network log with its copy and clear buttons, the
// rows about this device with copy and reset. It follows the log, the settings, the local
// addresses and the arguments as they change; made for one opening, told when it closes.
class LogPageViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made in C++ for each opening of the log page")
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY textsChanged)
    Q_PROPERTY(QString copyLabel READ copyLabel NOTIFY textsChanged)
    Q_PROPERTY(QString clearLabel READ clearLabel NOTIFY textsChanged)
    Q_PROPERTY(QString resetLabel READ resetLabel NOTIFY textsChanged)
    // Rows of prefix and content, oldest first.
    Q_PROPERTY(quendrel::TextRowsModel* logLines READ logLines CONSTANT)
    Q_PROPERTY(bool logEmpty READ logEmpty NOTIFY logChanged)
    // Rows of label and value, in the order they are copied.
    Q_PROPERTY(quendrel::TextRowsModel* infoRows READ infoRows CONSTANT)

public:
    struct Services {
        LogsNotifier& logs;
        SettingsNotifier& settings;
        NetworkStateNotifier& networkState;
        ServerNotifier& server;
        ReceiveHistoryNotifier& history;
        TransferHooks& transfer;
        // The reset clears the whole store, beyond what the settings hold.
        PersistenceService& persistence;
        const QStringList& appArguments;
    };

    LogPageViewModel(Services services, DialogService& dialogs, LogPageEnvironment environment,
                     QObject* parent = nullptr);

    QString title() const;
    QString emptyText() const;
    QString copyLabel() const;
    QString clearLabel() const;
    QString resetLabel() const;
    TextRowsModel* logLines() { return &m_logLines; }
    bool logEmpty() const;
    TextRowsModel* infoRows() { return &m_infoRows; }
    // The eight rows as shown now.
    QList<InfoBlock> infoBlocks() const;

    Q_INVOKABLE void copyLog();
    Q_INVOKABLE void clearLog();
    Q_INVOKABLE void copyInfo();
    Q_INVOKABLE void resetAppData();
    // The size and pixel ratio of the window the page is shown in; the displays row falls back
    // to them when there is no list of displays.
    Q_INVOKABLE void setWindowMetrics(double width, double height, double devicePixelRatio);
    // The page is gone: nothing more is shown on its behalf.
    Q_INVOKABLE void markClosed();
    bool mounted() const { return m_mounted; }

    QCoro::Task<> copyInfoToClipboard();
    QCoro::Task<> runResetAppData();
    // Reads the device information and the displays again.
    QCoro::Task<> refreshPlatformInfo();

signals:
    void textsChanged();
    void logChanged();
    void infoChanged();

private:
    struct PlatformReadings {
        std::optional<DeviceInformationFields> information;
        std::optional<QList<DisplayInfo>> displays;
    };
    // Both readings, each from its source when there is one; nothing once the page model is
    // gone while reading.
    QCoro::Task<std::optional<PlatformReadings>> readPlatformInfo();
    QString displaysValue(const std::optional<QList<DisplayInfo>>& displays, bool forCopy) const;
    QString windowMetrics() const;
    void showCopied();
    void fillLogLines();
    void fillInfoRows();

    const Services m_services;
    DialogService& m_dialogs;
    LogPageEnvironment m_environment;
    std::optional<DeviceInformationFields> m_deviceInformation;
    std::optional<QList<DisplayInfo>> m_displays;
    double m_windowWidth = 0;
    double m_windowHeight = 0;
    double m_devicePixelRatio = 1;
    bool m_mounted = true;
    TextRowsModel m_logLines{{"prefix", "content"}};
    TextRowsModel m_infoRows{{"label", "value"}};
};

// Opens the log page over the window on a page model of its own and completes once it is
// closed.
class QmlDialogService;
QCoro::Task<> showLogPage(QmlDialogService& dialogs, LogPageViewModel::Services services,
                          LogPageEnvironment environment);

}  // namespace quendrel
