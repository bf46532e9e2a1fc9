/*
 * Holds the state behind the Inbox tab, that is which sender's files are listed, which are
 * selected and what the receive card tells, and starts the actions on them. Notifier signals drive
 * it. A history change that says what came and went is queued and applied by showHistoryChanges at
 * the cost of that change; what cannot be followed goes to rebuild, which derives groups, rows and
 * counts from the whole history. Both paths must leave m_shown and the model's rows in the same
 * order, because a row index from the view is used to look up entries. While another tab is shown,
 * queued changes and card signals wait.
 */
#include "ui/inbox/inbox_tab_view_model.h"

#include <algorithm>
#include <cmath>

#include <QDesktopServices>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include "core/platform/dialog_service.h"
#include "core/platform/platform.h"
#include "core/state/favorites_notifier.h"
#include "core/state/progress_notifier.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/util/detached.h"
#include "i18n/locale_settings.h"
#include "i18n/translation_provider.h"
#include "translations.h"
#include "ui/common/engine_singleton.h"
#include "ui/common/formatting.h"
#include "ui/inbox/history_subtitle.h"
#include "ui/inbox/inbox_layout.h"
#include "ui/inbox/receive_presenter.h"

namespace quendrel {

namespace {

const QString loggerName = QStringLiteral("Inbox");

}  // namespace

// Everything is derived once at the end, so the model is filled before the first signal arrives.
// The default openPath ignores an empty path, which is what receivedFilePath returns for a refused
// name.
InboxTabViewModel::InboxTabViewModel(Services services, DialogService& dialogs,
                                     TranslationProvider* translations, QObject* parent)
    : QObject(parent), m_services(services), m_dialogs(dialogs) {
    m_hooks.openPath = [](QString path) {
        if (!path.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    connect(&services.history, &HolderBase::changed, this, &InboxTabViewModel::historyChanged);
    // What came while another tab was shown is there as this one comes.
    connect(&services.homeTab, &HolderBase::changed, this, [this] {
        // Also runs when the Inbox is left for another tab; with the navigator mounted, both calls
        // then find the tab hidden and keep their work pending.
        if (!m_pending.empty() || m_rebuildPending) showHistoryChanges();
        if (m_cardPending) showCard();
    });
    connect(&services.favorites, &HolderBase::changed, this, [this] {
        rebuild();
        refreshCard();
    });
    connect(&services.thisDevice, &HolderBase::changed, this, &InboxTabViewModel::rebuild);
    connect(&services.settings, &HolderBase::changed, this, &InboxTabViewModel::followSettings);
    connect(&services.server, &HolderBase::changed, this, &InboxTabViewModel::refreshCard);
    connect(&services.progress, &HolderBase::changed, this, &InboxTabViewModel::refreshCard);
    if (translations) {
        connect(translations, &TranslationProvider::changed, this, [this] {
            m_entries.setGenericWord(currentTranslations().inbox().fileLabel());
            m_entries.refreshTexts();
            rebuild();
            refreshCard();
            emit selectionChanged();
        });
    }
    m_entries.setGenericWord(currentTranslations().inbox().fileLabel());
    followSettings();
    rebuild();
    refreshCard();
}

InboxTabViewModel* InboxTabViewModel::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    return EngineSingleton<InboxTabViewModel>::create(engine, scriptEngine);
}

bool InboxTabViewModel::desktop() const {
    return isDesktop();
}

void InboxTabViewModel::setActionHooks(InboxActionContext hooks) {
    // runOpenEntry calls openPath without a check, so hooks that lack one keep the present one.
    if (!hooks.openPath) hooks.openPath = m_hooks.openPath;
    m_hooks = std::move(hooks);
}

// Puts the hooks and this tab's services into the bundle an action gets. The services go in as
// pointers, so they must outlive the running actions.
InboxActionContext InboxTabViewModel::actionContext() const {
    InboxActionContext context = m_hooks;
    context.settings = &m_services.settings;
    context.history = &m_services.history;
    context.gallery = &m_services.gallery;
    context.dialogs = &m_dialogs;
    // An action may finish after this object is gone; the guarded pointer then makes tabShown
    // answer false.
    const QPointer<const InboxTabViewModel> self(this);
    context.tabShown = [self] { return self && self->tabShown(); };
    return context;
}

bool InboxTabViewModel::tabShown() const {
    return m_services.homeTab.value() == HomeTab::inbox && m_dialogs.navigatorMounted();
}

// --- what the tab shows ---------------------------------------------------------------------

void InboxTabViewModel::followSettings() {
    const SettingsState& settings = m_services.settings.value();
    m_entries.setUploadPath(settings.uploadPath);
    m_entries.setShowPreviews(settings.filePreviews);
    const bool passwordSet = settings.passwordHash.has_value();
    if (passwordSet != m_passwordSet) {
        m_passwordSet = passwordSet;
        emit passwordSetChanged();
    }
}

// Queues a change that can be followed step by step. One that cannot makes the queue worthless,
// since the rebuild reads the whole history, so the queue is dropped and later changes are not
// added until that rebuild is done.
void InboxTabViewModel::historyChanged() {
    const HistoryChange& change = m_services.history.lastChange();
    if (!change.followed) {
        m_rebuildPending = true;
        m_pending.clear();
    } else if (!m_rebuildPending) {
        m_pending.push_back(change);
    }
    m_historyShown.request();
}

// Not the opposite of tabShown: with no navigator mounted both are false, so changes are applied
// then although the tab does not count as shown.
bool InboxTabViewModel::hiddenByAnotherTab() const {
    return m_dialogs.navigatorMounted() && m_services.homeTab.value() != HomeTab::inbox;
}

// What a frame's changes do to what the tab shows, made from what it showed before.
struct InboxTabViewModel::Batch {
    QList<SenderGroup> groups;
    GroupChoice choice;
    QHash<QString, SenderFiles> senderFiles;
    SenderFiles ownFiles;
    HistoryList front;              // the files shown that came in this frame, newest first
    std::vector<int> removedShown;  // rows shown before that go
};

// The history's changes since the tab showed it, at the cost of what changed: the files that
// came go first in one insertion, the files taken out (replaced or deleted) go, and the chips
// follow. Whatever else changed (a sender renamed, another chosen by itself, read marks) is
// rebuilt.
void InboxTabViewModel::showHistoryChanges() {
    if (hiddenByAnotherTab()) return;  // the tab's rows wait for the tab
    const std::vector<HistoryChange> changes = std::exchange(m_pending, {});
    if (std::exchange(m_rebuildPending, false)) {
        rebuild();
        return;
    }
    if (changes.empty()) return;
    // The changes are tried on copies. If one cannot be followed, the half-changed batch is
    // dropped and rebuild still finds m_remembered as it was.
    Batch batch{.groups = m_groups,
                .choice = {m_selectedGroupIndex, m_remembered},
                .senderFiles = m_senderFiles,
                .ownFiles = m_ownFiles};
    for (const HistoryChange& change : changes) {
        if (!follow(change, batch)) {
            rebuild();
            return;
        }
    }
    m_groups = std::move(batch.groups);
    m_selectedGroupIndex = batch.choice.selectedGroupIndex;
    m_remembered = batch.choice.remembered;
    m_senderFiles = std::move(batch.senderFiles);
    m_ownFiles = std::move(batch.ownFiles);

    // The rows to remove were found in no fixed order, but spliceRows needs ascending numbers, and
    // removing from the back keeps the smaller ones valid: 4 goes before 1.
    std::sort(batch.removedShown.begin(), batch.removedShown.end());
    for (auto it = batch.removedShown.rbegin(); it != batch.removedShown.rend(); ++it)
        m_shown.removeAt(*it);
    const bool allSenders = m_selectedGroupIndex == -1;
    QList<InboxEntriesModel::Row> rows;
    rows.reserve(batch.front.size());
    for (const Shared<HistoryEntry>& entry : std::as_const(batch.front)) {
        std::optional<QString> alias;
        if (allSenders) {
            for (const SenderGroup& group : std::as_const(m_groups)) {
                if (group.fingerprint == entry->fingerprint) alias = group.alias;
            }
        }
        rows.append({entry, alias, false});
    }
    // Done only after the removals, whose numbers count without the new files. Going backwards
    // keeps the newest file in front. The model's rows get the same changes next and must end up
    // in the same order.
    for (qsizetype i = batch.front.size(); i-- > 0;) m_shown.prepend(batch.front.at(i));
    m_entries.spliceRows(batch.removedShown, std::move(rows));
    refreshChips();
    emit entriesChanged();
    emit selectionChanged();
}

// Applies one change to the batch and returns false when only a rebuild can show its result.
// Removals come before the addition, as the removed files' indexes count in the history without
// the new file.
bool InboxTabViewModel::follow(const HistoryChange& change, Batch& batch) {
    // The rows shown: every sender's, or the chosen one's (also when it is the only one).
    const int selected = batch.choice.selectedGroupIndex;
    // Two levels of optional: the outer is empty when every sender is shown, the inner when the
    // chosen group has no fingerprint.
    const std::optional<std::optional<QString>> shownSender =
        selected == -1
            ? std::nullopt
            : std::optional<std::optional<QString>>(batch.groups.at(selected).fingerprint);
    const auto shown = [&](const HistoryEntry& entry) {
        return !shownSender || entry.fingerprint == *shownSender;
    };
    // Taken out from the last, so that each index still counts in the list before the change.
    for (size_t i = change.removedAt.size(); i-- > 0;) {
        const Shared<HistoryEntry>& entry = change.removed.at(static_cast<qsizetype>(i));
        // A file received again from the same sender names and places that sender anew.
        const bool sameSenderNext =
            change.added && (*change.added)->fingerprint == entry->fingerprint;
        if (!takeOut(entry, change.removedAt[i], shown(*entry), sameSenderNext, batch))
            return false;
    }
    if (change.added && !putFirst(*change.added, shown(**change.added), batch)) return false;
    // Every sender shown or one: the rows name their senders or not, a rebuild's matter; so is
    // another sender shown.
    const GroupChoice choice = chooseShownGroup(batch.groups, batch.choice.remembered);
    // Must come before the next test: past it, a set shownSender means the index is not -1, so
    // at() stays in range.
    if ((choice.selectedGroupIndex == -1) != !shownSender) return false;
    if (shownSender && batch.groups.at(choice.selectedGroupIndex).fingerprint != *shownSender)
        return false;
    // The same sender may now stand at another index, and the next change in the batch reads this
    // one.
    batch.choice = choice;
    return true;
}

// Takes one file out of the groups, the counts and, if it was shown, the rows. False asks for a
// rebuild, also when the batch does not know the file.
bool InboxTabViewModel::takeOut(const Shared<HistoryEntry>& entry, qsizetype at, bool shown,
                                bool sameSenderNext, Batch& batch) {
    const auto group = std::find_if(batch.groups.begin(), batch.groups.end(),
                                    [&](const SenderGroup& g) { return entryInGroup(*entry, g); });
    // operator[] may add an entry for an unknown sender, but only to the batch, which is dropped
    // when the count check returns false.
    SenderFiles& files =
        entry->fingerprint ? batch.senderFiles[*entry->fingerprint] : batch.ownFiles;
    if (group == batch.groups.end() || files.count <= 0) return false;
    // With its last file the sender's group and count go together. files may refer into the hash,
    // so it is not used after the removal.
    if (--files.count == 0) {
        batch.groups.erase(group);
        if (entry->fingerprint) {
            batch.senderFiles.remove(*entry->fingerprint);
        } else {
            batch.ownFiles = {};
        }
    } else {
        // An unpaired sender is named and placed by its newest file.
        if (entry->fingerprint && !group->deviceType && !sameSenderNext && files.newest &&
            files.newest->sameAs(entry)) {
            return false;
        }
        if (entry->unread) --group->unreadCount;
    }
    if (!shown) return true;

    // A file that came and went within the same batch was never a row, so it only leaves front.
    for (qsizetype i = 0; i < batch.front.size(); ++i) {
        if (batch.front[i].sameAs(entry)) {
            batch.front.removeAt(i);
            return true;
        }
    }
    // While every sender is shown, the rows are the history: the row is where the index says,
    // past the rows that came and after as many as went before it.
    qsizetype from =
        batch.choice.selectedGroupIndex == -1 ? std::max<qsizetype>(0, at - batch.front.size()) : 0;
    // Example: index 5 with 2 new files in front starts at row 3. If one earlier row is already
    // marked as gone, the file stands at row 4, because m_shown still holds that row.
    if (from >= m_shown.size()) from = 0;
    const auto gone = [&](qsizetype i) {
        return std::find(batch.removedShown.cbegin(), batch.removedShown.cend(), int(i)) !=
               batch.removedShown.cend();
    };
    // The first pass starts at the expected row, which saves walking a long list; the second looks
    // from the top, should the file lie before it.
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype i = pass == 0 ? from : 0; i < m_shown.size(); ++i) {
            if (m_shown[i].sameAs(entry) && !gone(i)) {
                batch.removedShown.push_back(static_cast<int>(i));
                return true;
            }
        }
    }
    return false;
}

bool InboxTabViewModel::putFirst(const Shared<HistoryEntry>& entry, bool shown, Batch& batch) {
    QList<SenderGroup> groups = addNewestEntry(batch.groups, *entry, m_services.favorites.value(),
                                               m_services.thisDevice.value().deviceType);
    if (batch.choice.selectedGroupIndex == -1) {
        // Rows name their senders while all are shown, by the name on the chip: a sender
        // renamed by its newest file renames its other rows too.
        const auto ofSender = [&entry](const SenderGroup& group) {
            return entryInGroup(*entry, group);
        };
        const auto after = std::find_if(groups.cbegin(), groups.cend(), ofSender);
        const auto before = std::find_if(batch.groups.cbegin(), batch.groups.cend(), ofSender);
        // A sender with no group before has no other rows to rename. after is read without a
        // check, so addNewestEntry has to give the new file a group.
        if (before != batch.groups.cend() && before->alias != after->alias) return false;
    }
    batch.groups = std::move(groups);
    SenderFiles& files =
        entry->fingerprint ? batch.senderFiles[*entry->fingerprint] : batch.ownFiles;
    ++files.count;
    // Kept so that takeOut can tell when the file that names the sender goes.
    files.newest = entry;
    if (shown) batch.front.prepend(entry);
    return true;
}

void InboxTabViewModel::countSenders() {
    m_senderFiles.clear();
    m_ownFiles = {};
    const HistoryList& history = m_services.history.value();
    for (const Shared<HistoryEntry>& entry : history) {
        SenderFiles& files = entry->fingerprint ? m_senderFiles[*entry->fingerprint] : m_ownFiles;
        // The history is newest first, so the first file met for a sender is its newest; the count
        // is 0 only then.
        if (files.count++ == 0) files.newest = entry;
    }
}

// Works everything out afresh from the history, the favourites and the remembered choice, taking
// only the selection from what was shown before. Changes that are not followed step by step end
// here. m_shown and the model's rows are filled in one order.
void InboxTabViewModel::rebuild() {
    const HistoryList& history = m_services.history.value();
    const QList<FavoriteDevice>& favorites = m_services.favorites.value();
    m_groups = buildSenderGroups(history, favorites, m_services.thisDevice.value().deviceType);
    const GroupChoice choice = chooseShownGroup(m_groups, m_remembered);
    m_remembered = choice.remembered;
    // The index is worked out again each time, because groups can move, appear or go; m_remembered
    // is what lasts.
    m_selectedGroupIndex = choice.selectedGroupIndex;
    m_shown = quendrel::shownEntries(history, m_groups, m_selectedGroupIndex);
    // A list of its own: one shared with the history would make the history copy itself
    // whenever a file is put in front of it, and so would this one.
    if (m_shown.isSharedWith(history)) m_shown = HistoryList(history.cbegin(), history.cend());
    countSenders();
    // The queued changes are already in the history just read; following them afterwards would
    // count their files twice.
    m_pending.clear();
    m_rebuildPending = false;

    // Every sender is shown: each row names its sender.
    const bool allSenders = m_selectedGroupIndex == -1;
    // One lookup table saves a walk through all groups for each row. Files without a fingerprint
    // have no key, so their name is held apart.
    QHash<QString, QString> aliases;
    std::optional<QString> ownAlias;
    if (allSenders) {
        for (const SenderGroup& group : std::as_const(m_groups)) {
            if (group.fingerprint) {
                aliases.insert(*group.fingerprint, group.alias);
            } else {
                ownAlias = group.alias;
            }
        }
    }
    const QSet<QString> selected(m_selectedIds.cbegin(), m_selectedIds.cend());
    QList<InboxEntriesModel::Row> rows;
    rows.reserve(m_shown.size());
    for (const Shared<HistoryEntry>& entry : std::as_const(m_shown)) {
        std::optional<QString> alias;
        if (allSenders) {
            if (entry->fingerprint) {
                const auto found = aliases.constFind(*entry->fingerprint);
                if (found != aliases.cend()) alias = *found;
            } else {
                alias = ownAlias;
            }
        }
        rows.append({entry, alias, m_selectionMode && selected.contains(entry->id)});
    }
    m_entries.setRows(std::move(rows));
    refreshChips();
    emit entriesChanged();
    emit selectionChanged();
}

void InboxTabViewModel::refreshChips() {
    const auto& t = currentTranslations();
    QList<SenderChipsModel::Chip> chips;
    // With exactly one group its chip stands alone: no groups give one chip, one group gives one,
    // two give three. A groupIndex of -1 stands for every sender, as in m_selectedGroupIndex.
    if (m_groups.isEmpty() || m_groups.size() >= 2) {
        chips.append({.label = m_groups.isEmpty() ? t.help().startUsingApp() : t.inbox().all(),
                      .selected = m_selectedGroupIndex == -1,
                      .count = unreadInView(m_groups, -1),
                      .groupIndex = -1});
    }
    for (int i = 0; i < m_groups.size(); ++i) {
        const SenderGroup& group = m_groups.at(i);
        chips.append({.label = group.alias,
                      .icon = group.deviceType ? deviceTypeIcon(*group.deviceType) : QString(),
                      .selected = m_selectedGroupIndex == i,
                      .count = group.unreadCount,
                      .groupIndex = i});
    }
    m_chips.setChips(chips);
}

void InboxTabViewModel::refreshCard() {
    const std::optional<ServerState>& server = m_services.server.value();
    // Read in place: this runs on every progress tick of an upload.
    const ReceiveSessionState* session = server && server->session ? &*server->session : nullptr;
    if (session) {
        const bool another = session->sessionId != m_cardSessionId;
        if (another) {
            m_cardSessionId = session->sessionId;
            m_failureDismissed = false;
        }
        // The figures walk every file of the session: while files move they are made once per
        // frame, as the card reads them. A session's start and end are figured at once, since
        // the server closes an ended session right after and its failures outlive it.
        if (another || session->status != SessionStatus::sending) {
            figureCard(*session);
        } else {
            // Only marks the figures old; card() makes them when read, so many ticks between two
            // reads cost one calculation.
            m_cardStale = true;
        }
    }
    // The server closes an ended session at once; its failures outlive it on the card.
    const bool dismissed = m_card.failures && m_failureDismissed;
    m_hasSession = cardFailed() || (session && !dismissed);
    m_cardShown.request();
}

void InboxTabViewModel::showCard() {
    // A card nobody sees is not figured: it is told once its tab shows.
    m_cardPending = hiddenByAnotherTab();
    // A pending card is picked up by the constructor's home tab handler, which calls this again
    // when the tab comes.
    if (!m_cardPending) emit sessionChanged();
}

// Const so that card() can call it during a read, though it replaces the card and clears the stale
// mark. Both callers pass the session whose id is in m_cardSessionId.
void InboxTabViewModel::figureCard(const ReceiveSessionState& session) const {
    m_card = receiveCardFigures(session, m_services.progress.sessionProgress(session.sessionId),
                                m_services.favorites.value());
    m_cardStale = false;
}

const ReceiveCardFigures& InboxTabViewModel::card() const {
    if (m_cardStale) {
        const std::optional<ServerState>& server = m_services.server.value();
        // If the session has gone or been replaced, the last figures are kept, since failures are
        // still shown from them.
        if (server && server->session && server->session->sessionId == m_cardSessionId) {
            figureCard(*server->session);
        }
        m_cardStale = false;
    }
    return m_card;
}

QString InboxTabViewModel::cardFailure() const {
    if (!cardFailed()) return {};
    return describeSessionFailures(card().senderName, *m_card.failures);
}

QString InboxTabViewModel::selectionTitle() const {
    return currentTranslations().inbox().selectedOfTotal(
        {.total = m_shown.size(), .count = m_selectedIds.size()});
}

bool InboxTabViewModel::framed(double windowWidth) const {
    return inboxLayout(windowWidth, desktop()).framed;
}
bool InboxTabViewModel::narrowMobile(double windowWidth) const {
    return inboxLayout(windowWidth, desktop()).narrowMobile;
}
// Example: a desktop window 800 wide leaves 580 beside the side panel and 560 after the margin;
// (560 + 110 + 1) / 220 is 3.05, so 3 columns.
int InboxTabViewModel::gridColumns(double windowWidth) const {
    return inboxLayout(windowWidth, desktop()).gridColumns;
}
double InboxTabViewModel::cardPadding(double windowWidth) const {
    return inboxLayout(windowWidth, desktop()).cardPadding;
}
double InboxTabViewModel::listPadding(double windowWidth) const {
    return inboxLayout(windowWidth, desktop()).listPadding;
}
double InboxTabViewModel::gridPadding(double windowWidth) const {
    return inboxLayout(windowWidth, desktop()).gridPadding;
}

bool InboxTabViewModel::wheelScrolls(double minimum, double maximum) const {
    return maximum > minimum;
}

double InboxTabViewModel::wheelOffset(double offset, double delta, double minimum,
                                      double maximum) const {
    // std::clamp needs an upper bound not below the lower one, which crossed bounds would break.
    // Example: 90 plus 30 within 0 to 100 gives 100; within 0 to -50 it gives 0.
    return std::clamp(offset + delta, minimum, std::max(minimum, maximum));
}

// --- the header -----------------------------------------------------------------------------

void InboxTabViewModel::selectSenderGroup(int index) {
    // Leaving selection mode rebuilds the groups, so the index is checked only after it.
    if (m_selectionMode) exitSelectionMode();
    if (index < -1 || index >= m_groups.size()) index = -1;
    // rebuild reads the remembered choice, not the index, so this has to come first.
    m_remembered = rememberChoice(m_groups, index);
    rebuild();
}

void InboxTabViewModel::markAllRead() {
    startDetached(this, runMarkAllRead(), loggerName, QStringLiteral("Marking the files read"));
}

QCoro::Task<> InboxTabViewModel::runMarkAllRead() {
    const QPointer<InboxTabViewModel> self(this);
    const int count = unreadInView(m_groups, m_selectedGroupIndex);
    ReceiveHistoryNotifier::EntryTest test = [](const HistoryEntry& e) { return e.unread; };
    if (m_selectedGroupIndex >= 0 && m_selectedGroupIndex < m_groups.size()) {
        // A copy, because m_groups may be replaced while the marking runs.
        const SenderGroup group = m_groups.at(m_selectedGroupIndex);
        test = [group](const HistoryEntry& e) { return e.unread && entryInGroup(e, group); };
    }
    // Temporaries in a co_await expression are destroyed twice by g++ 12: the task is made first.
    auto marking = m_services.history.markAsRead(std::move(test));
    co_await std::move(marking);
    // After the wait this object may be gone, so only self is used. Nothing is said when the tab
    // is not shown or no file was unread.
    if (!self || !self->tabShown() || count <= 0) co_return;
    const auto& t = currentTranslations();
    self->m_dialogs.showInfoSnackBar(count == 1 ? t.readState().markedAsRead()
                                                : t.readState().countMarkedAsRead(count));
}

void InboxTabViewModel::toggleReceivePassword() {
    startDetached(this, runToggleReceivePassword(), loggerName,
                  QStringLiteral("Changing the receive password"));
}

QCoro::Task<> InboxTabViewModel::runToggleReceivePassword() {
    // Taken before the wait, so that nothing after it goes through this object, which may be gone
    // by then.
    SettingsNotifier& settings = m_services.settings;
    auto asking =
        m_dialogs.pin(currentTranslations().password().leaveBlankForUnlocked(), false, false);
    const std::optional<QString> text = co_await std::move(asking);
    // No value leaves the password as it is. An empty text is an answer of its own: it stores no
    // password.
    if (!text) co_return;
    std::optional<QString> password;
    if (!text->isEmpty()) password = *text;
    auto storing = settings.setPassword(std::move(password));
    co_await std::move(storing);
}

void InboxTabViewModel::cancelIncomingTransfer() {
    // The session of a failure card has ended: closing the card stops nothing.
    if (cardFailed()) {
        m_failureDismissed = true;
        refreshCard();
        return;
    }
    const std::optional<ServerState>& server = m_services.server.value();
    if (!server || !server->session) return;
    const SessionStatus status = server->session->status;
    // The notice comes before the session is ended, because card() may still have to figure the
    // sender's name from it.
    m_dialogs.showInfoSnackBar(
        currentTranslations().uploadNotices().peerUploadCanceled(card().senderName));
    if (status == SessionStatus::sending) {
        m_services.server.cancelReceiveSession();
    } else {
        m_services.server.closeReceiveSession();
    }
}

// --- entries --------------------------------------------------------------------------------

std::optional<HistoryEntry> InboxTabViewModel::entryAt(int index) const {
    if (index < 0 || index >= m_shown.size()) return std::nullopt;
    // A copy, so an action goes on with the entry as it was when chosen, whatever happens to the
    // list.
    return *m_shown.at(index);
}

// In the order of selection, not of the list. Ids no longer shown are left out, so the result may
// be shorter than m_selectedIds; shareSelection relies on that.
QList<HistoryEntry> InboxTabViewModel::selectedEntries() const {
    QHash<QString, int> positions;
    for (int i = 0; i < m_shown.size(); ++i) positions.insert(m_shown.at(i)->id, i);
    QList<HistoryEntry> entries;
    for (const QString& id : m_selectedIds) {
        const auto found = positions.constFind(id);
        if (found != positions.cend()) entries.append(*m_shown.at(*found));
    }
    return entries;
}

void InboxTabViewModel::openEntry(int index) {
    if (m_selectionMode) {
        toggleEntrySelection(index);
        return;
    }
    const std::optional<HistoryEntry> entry = entryAt(index);
    if (!entry) return;
    startDetached(this, runOpenEntry(*entry), loggerName,
                  QStringLiteral("Opening a received file"));
}

// Takes the entry by value, so it lives in the coroutine for the whole wait.
QCoro::Task<> InboxTabViewModel::runOpenEntry(HistoryEntry entry) {
    // The tab may be gone once the file is marked; only the history is used after the wait.
    ReceiveHistoryNotifier& history = m_services.history;
    m_hooks.openPath(receivedFilePath(m_services.settings.value().uploadPath, entry.fileName));
    if (!entry.unread) co_return;
    const QString id = entry.id;
    ReceiveHistoryNotifier::EntryTest test = [id](const HistoryEntry& e) { return e.id == id; };
    auto marking = history.markAsRead(std::move(test));
    co_await std::move(marking);
}

void InboxTabViewModel::longPressEntry(int index) {
    const std::optional<HistoryEntry> entry = entryAt(index);
    if (!entry) return;
    // Only ever adds: a long press on a selected file leaves it selected.
    if (!m_selectionMode) {
        startSelection(entry->id);
    } else if (!m_selectedIds.contains(entry->id)) {
        addEntryToSelection(index);
    }
}

void InboxTabViewModel::startSelection(const QString& id) {
    m_selectionMode = true;
    m_selectedIds = {id};
    if (m_hideSnackBar) m_hideSnackBar();
    rebuild();
}

void InboxTabViewModel::addEntryToSelection(int index) {
    const std::optional<HistoryEntry> entry = entryAt(index);
    if (!entry || m_selectedIds.contains(entry->id)) return;
    m_selectedIds.append(entry->id);
    rebuild();
}

void InboxTabViewModel::toggleEntrySelection(int index) {
    const std::optional<HistoryEntry> entry = entryAt(index);
    if (!entry) return;
    if (!m_selectedIds.contains(entry->id)) {
        if (!m_selectionMode) {
            startSelection(entry->id);
        } else {
            addEntryToSelection(index);
        }
        return;
    }
    m_selectedIds.removeAll(entry->id);
    if (m_selectedIds.isEmpty()) {
        exitSelectionMode();
    } else {
        rebuild();
    }
}

void InboxTabViewModel::selectAllEntries() {
    if (!m_selectionMode) return;
    // m_shown holds only the chosen sender's files, so those of others are not selected. Starting
    // from an empty list also drops ids no longer shown.
    m_selectedIds.clear();
    for (const Shared<HistoryEntry>& entry : std::as_const(m_shown))
        m_selectedIds.append(entry->id);
    rebuild();
}

void InboxTabViewModel::exitSelectionMode() {
    // An action's callback may come after the mode has already ended; then nothing is rebuilt.
    if (!m_selectionMode) return;
    m_selectionMode = false;
    m_selectedIds.clear();
    rebuild();
}

// --- actions --------------------------------------------------------------------------------

void InboxTabViewModel::menuChosen(int index, int choice, QRectF anchor) {
    const std::optional<HistoryEntry> entry = entryAt(index);
    if (!entry) return;
    switch (static_cast<HistoryMenu>(choice)) {
        case HistoryMenu::save:
            startDetached(this, saveHistoryEntry(actionContext(), *entry), loggerName,
                          QStringLiteral("Saving a received file"));
            break;
        case HistoryMenu::share:
            startDetached(this, shareHistoryEntry(actionContext(), *entry, anchor), loggerName,
                          QStringLiteral("Sharing a received file"));
            break;
        case HistoryMenu::remove:
            startDetached(this, deleteHistoryEntry(actionContext(), *entry), loggerName,
                          QStringLiteral("Deleting a received file"));
            break;
        case HistoryMenu::unused:
            break;
    }
}

void InboxTabViewModel::saveSelection() {
    if (!m_selectionMode) return;
    // The action gets copies of the entries and reports back through the callback, which may run
    // after the tab is gone; the guarded pointer then makes it do nothing.
    const QPointer<InboxTabViewModel> self(this);
    startDetached(this,
                  saveSelectedEntries(actionContext(), selectedEntries(),
                                      [self] {
                                          if (self) self->exitSelectionMode();
                                      }),
                  loggerName, QStringLiteral("Saving the selected files"));
}

void InboxTabViewModel::shareSelection(QRectF anchor) {
    if (!m_selectionMode) return;
    // A selected file that is no longer listed (deleted meanwhile) cannot be shared.
    if (selectedEntries().size() != m_selectedIds.size()) {
        // Nothing is shared in part: three selected with one deleted gives sizes 2 and 3, and the
        // selection is given up.
        exitSelectionMode();
        if (tabShown()) {
            m_dialogs.showErrorSnackBar(
                QStringLiteral("A selected file is no longer in the Inbox"));
        }
        return;
    }
    const QPointer<InboxTabViewModel> self(this);
    startDetached(this,
                  shareSelectedEntries(actionContext(), selectedEntries(), anchor,
                                       [self] {
                                           if (self) self->exitSelectionMode();
                                       }),
                  loggerName, QStringLiteral("Sharing the selected files"));
}

// Files no longer listed are simply left out by selectedEntries, unlike when sharing, where one
// missing file stops the whole action. Selection mode ends when the action runs the callback.
void InboxTabViewModel::deleteSelection() {
    if (!m_selectionMode) return;
    const QPointer<InboxTabViewModel> self(this);
    startDetached(this,
                  deleteSelectedEntries(actionContext(), selectedEntries(),
                                        [self] {
                                            if (self) self->exitSelectionMode();
                                        }),
                  loggerName, QStringLiteral("Deleting the selected files"));
}

}  // namespace quendrel
