#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/records/device.h"
#include "core/records/device_info.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/view_holder.h"
#include "ui/common/once_per_frame.h"
#include "ui/inbox/inbox_entries_model.h"
#include "ui/inbox/receive_card.h"
#include "ui/inbox/received_file_actions.h"
#include "ui/inbox/sender_chips_model.h"
#include "ui/inbox/sender_groups.h"

class QJSEngine;
class QQmlEngine;

namespace quendrel {

class DialogService;
class FavoritesNotifier;
class Gallery;
class ProgressNotifier;
class ServerNotifier;
class SettingsNotifier;
class TranslationProvider;

// The Inbox tab: the received files grouped by sender, the chip that chooses one, the running
// receive session, and the selection with what can be done to one file or to several. Every
// decision is made here; the QML lays it out.
class InboxTabViewModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Inbox)
    QML_SINGLETON
    Q_PROPERTY(quendrel::SenderChipsModel* chips READ chips CONSTANT)
    Q_PROPERTY(quendrel::InboxEntriesModel* entries READ entries CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY entriesChanged)
    Q_PROPERTY(bool markAllEnabled READ markAllEnabled NOTIFY entriesChanged)
    Q_PROPERTY(bool passwordSet READ passwordSet NOTIFY passwordSetChanged)
    Q_PROPERTY(bool desktop READ desktop CONSTANT)
    Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionTitle READ selectionTitle NOTIFY selectionChanged)
    // The receive session's card; figures are those of the last session while none runs. A
    // session that ended with failed files keeps its card, saying so, until it is closed or the
    // next session starts.
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY sessionChanged)
    Q_PROPERTY(bool cardFailed READ cardFailed NOTIFY sessionChanged)
    Q_PROPERTY(QString cardFailure READ cardFailure NOTIFY sessionChanged)
    Q_PROPERTY(QString cardSender READ cardSender NOTIFY sessionChanged)
    Q_PROPERTY(QString cardCurrent READ cardCurrent NOTIFY sessionChanged)
    Q_PROPERTY(QString cardPercent READ cardPercent NOTIFY sessionChanged)
    Q_PROPERTY(double cardFraction READ cardFraction NOTIFY sessionChanged)
    Q_PROPERTY(QString cardPosition READ cardPosition NOTIFY sessionChanged)
    Q_PROPERTY(QString cardBytes READ cardBytes NOTIFY sessionChanged)

public:
    // What the per-file menu offers, in this order; the second value is never offered.
    enum class HistoryMenu { save, unused, share, remove };
    Q_ENUM(HistoryMenu)

    struct Services {
        ValueHolder<HomeTab>& homeTab;
        ReceiveHistoryNotifier& history;
        FavoritesNotifier& favorites;
        ViewHolder<Device>& thisDevice;
        SettingsNotifier& settings;
        ServerNotifier& server;
        ProgressNotifier& progress;
        Gallery& gallery;
    };

    InboxTabViewModel(Services services, DialogService& dialogs,
                      TranslationProvider* translations = nullptr, QObject* parent = nullptr);
    // The instance provided for `engine` (EngineSingleton).
    static InboxTabViewModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    SenderChipsModel* chips() { return &m_chips; }
    InboxEntriesModel* entries() { return &m_entries; }
    bool empty() const { return m_shown.isEmpty(); }
    bool markAllEnabled() const { return unreadInView(m_groups, m_selectedGroupIndex) > 0; }
    bool passwordSet() const { return m_passwordSet; }
    bool desktop() const;
    bool selectionMode() const { return m_selectionMode; }
    int selectedCount() const { return static_cast<int>(m_selectedIds.size()); }
    QString selectionTitle() const;
    const QStringList& selectedIds() const { return m_selectedIds; }
    bool hasSession() const { return m_hasSession; }
    // Failures are figured as a session ends, never left for a frame: m_card holds them.
    bool cardFailed() const { return m_card.failures && !m_failureDismissed; }
    QString cardFailure() const;
    QString cardSender() const { return card().senderName; }
    QString cardCurrent() const { return card().current; }
    QString cardPercent() const { return QString::number(card().percent) + u'%'; }
    double cardFraction() const { return card().fraction; }
    QString cardPosition() const { return card().positionText; }
    QString cardBytes() const { return card().bytesText; }
    const ReceiveCardFigures& card() const;
    const QList<SenderGroup>& groups() const { return m_groups; }
    int selectedGroupIndex() const { return m_selectedGroupIndex; }
    const HistoryList& shownEntries() const { return m_shown; }
    // Whether changes of the history wait to be shown: they are, once per frame, and while the
    // window shows another tab, once it shows this one.
    bool changesPending() const { return m_historyShown.pending() || !m_pending.empty(); }

    // The layout's figures for a window `windowWidth` wide.
    Q_INVOKABLE bool framed(double windowWidth) const;
    Q_INVOKABLE bool narrowMobile(double windowWidth) const;
    Q_INVOKABLE int gridColumns(double windowWidth) const;
    Q_INVOKABLE double cardPadding(double windowWidth) const;
    Q_INVOKABLE double listPadding(double windowWidth) const;
    Q_INVOKABLE double gridPadding(double windowWidth) const;
    // A wheel over the chip row moves the row only when it can scroll, and by how much.
    Q_INVOKABLE bool wheelScrolls(double minimum, double maximum) const;
    Q_INVOKABLE double wheelOffset(double offset, double delta, double minimum,
                                   double maximum) const;

    // The header.
    Q_INVOKABLE void selectSenderGroup(int index);
    Q_INVOKABLE void markAllRead();
    Q_INVOKABLE void toggleReceivePassword();
    Q_INVOKABLE void cancelIncomingTransfer();
    // An entry, by its index in the rows shown.
    Q_INVOKABLE void openEntry(int index);
    Q_INVOKABLE void longPressEntry(int index);
    Q_INVOKABLE void toggleEntrySelection(int index);
    Q_INVOKABLE void selectAllEntries();
    Q_INVOKABLE void exitSelectionMode();
    // The per-file menu's choice (a HistoryMenu value); `anchor` is the row's rectangle in the
    // window.
    Q_INVOKABLE void menuChosen(int index, int choice, QRectF anchor);
    // The selection sheet's buttons; `anchor` is the share button's rectangle.
    Q_INVOKABLE void saveSelection();
    Q_INVOKABLE void shareSelection(QRectF anchor);
    Q_INVOKABLE void deleteSelection();

    QCoro::Task<> runMarkAllRead();
    QCoro::Task<> runToggleReceivePassword();
    QCoro::Task<> runOpenEntry(HistoryEntry entry);

    // The platform's share sheet, file dialogs, save-to sheet and file opener; the view model
    // fills in the holders, the dialogs and whether the tab is shown.
    void setActionHooks(InboxActionContext hooks);
    // Hides the snack bar on screen, as a selection begins.
    void setHideSnackBar(std::function<void()> hide) { m_hideSnackBar = std::move(hide); }

signals:
    void entriesChanged();
    void passwordSetChanged();
    void selectionChanged();
    void sessionChanged();

private:
    struct Batch;
    void rebuild();
    void historyChanged();
    void showHistoryChanges();
    bool follow(const HistoryChange& change, Batch& batch);
    bool takeOut(const Shared<HistoryEntry>& entry, qsizetype at, bool shown, bool sameSenderNext,
                 Batch& batch);
    bool putFirst(const Shared<HistoryEntry>& entry, bool shown, Batch& batch);
    void countSenders();
    bool hiddenByAnotherTab() const;
    void refreshChips();
    void refreshCard();
    void figureCard(const ReceiveSessionState& session) const;
    void showCard();
    void followSettings();
    void startSelection(const QString& id);
    void addEntryToSelection(int index);
    std::optional<HistoryEntry> entryAt(int index) const;
    QList<HistoryEntry> selectedEntries() const;
    bool tabShown() const;
    InboxActionContext actionContext() const;

    const Services m_services;
    DialogService& m_dialogs;
    SenderChipsModel m_chips;
    InboxEntriesModel m_entries;
    QList<SenderGroup> m_groups;
    HistoryList m_shown;
    // The history's changes since the tab last showed it, shown together once per frame; a
    // change that cannot be followed (read marks, a clear) makes the tab rebuilt instead.
    std::vector<HistoryChange> m_pending;
    bool m_rebuildPending = false;
    OncePerFrame m_historyShown{this, [this] { showHistoryChanges(); }};
    // Per sender (none: this device), its files in the history and the newest of them, so that
    // taking a file out tells at once whether its sender's chip goes or changes its name.
    struct SenderFiles {
        int count = 0;
        std::optional<Shared<HistoryEntry>> newest;
    };
    QHash<QString, SenderFiles> m_senderFiles;
    SenderFiles m_ownFiles;
    int m_selectedGroupIndex = -1;
    // The chosen sender, kept for as long as the program runs: the tab's items come and go, the
    // model stays.
    RememberedGroup m_remembered;
    bool m_selectionMode = false;
    QStringList m_selectedIds;
    bool m_passwordSet = false;
    bool m_hasSession = false;
    // Made as the card reads them (card()) when files moved since: m_cardStale.
    mutable ReceiveCardFigures m_card;
    mutable bool m_cardStale = false;
    // The session m_card is of, and whether its failures were closed by the person.
    QString m_cardSessionId;
    bool m_failureDismissed = false;
    // The card's figures change with every file and every progress step; the card hears of
    // them once per frame, and while the window shows another tab, once it shows this one.
    OncePerFrame m_cardShown{this, [this] { showCard(); }};
    bool m_cardPending = false;
    InboxActionContext m_hooks;
    std::function<void()> m_hideSnackBar;
};

}  // namespace quendrel
