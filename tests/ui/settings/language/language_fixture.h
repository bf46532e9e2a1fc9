#pragma once

#include <memory>
#include <optional>
#include <stdexcept>

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/locale/locale_state.h"
#include "core/platform/platform.h"
#include "core/state/settings_notifier.h"
#include "dialog_test_support.h"
#include "i18n/locale_settings.h"
#include "support/quick_items.h"
#include "support/store_fixture.h"
#include "ui/settings/language_dialog_view_model.h"

namespace quendrel {

inline QCoro::Task<std::optional<QString>> answerPick(std::optional<QString> answer) {
    co_return answer;
}

inline QCoro::Task<std::optional<QString>> failPick() {
    throw std::runtime_error("the save dialog could not be shown");
    co_return std::nullopt;
}

inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArrayLiteral("<unreadable>");
    return file.readAll();
}

inline QByteArray assetBytes(const QString& name) {
    return fileBytes(QStringLiteral(QUENDREL_I18N_ASSETS "/") + name);
}

// From now on every write to the store at `path` fails, as on a full disk, seen through
// another connection the way a second process would change it.
inline void refuseStoreWrites(const QString& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    for (const char* statement : {
             "CREATE TRIGGER refuse_insert BEFORE INSERT ON entries "
             "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
             "CREATE TRIGGER refuse_update BEFORE UPDATE ON entries "
             "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
             "CREATE TRIGGER refuse_delete BEFORE DELETE ON entries "
             "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
         }) {
        EXPECT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
    }
    sqlite3_close(db);
}

// A dialog window, a settings store of its own and the process's locale, which the window's
// texts follow. The device speaks French unless a test says otherwise; every test starts and
// ends in English, on a desktop.
class LanguageFixture : public ::testing::Test {
public:
    void SetUp() override {
        overridePlatform(Platform::linux);
        locale().setDeviceLocaleSource([] { return QStringLiteral("fr-FR"); });
        LocaleSettings::instance().applyLocale(AppLocale::en);
        ASSERT_TRUE(w.ok());
    }

    void TearDown() override {
        // The dialog goes before the settings it watches.
        w.service().closeAll();
        if (dialogTask) {
            EXPECT_TRUE(dialogClosed());
        }
        overridePlatform(std::nullopt);
        locale().setDeviceLocaleSource([] { return QStringLiteral("en-US"); });
        LocaleSettings::instance().applyLocale(AppLocale::en);
    }

    static LocaleState& locale() { return LocaleState::instance(); }

    LanguageDialogHooks hooks() {
        LanguageDialogHooks h;
        h.refreshTray = [this] {
            ++trayRefreshes;
            if (onTrayRefresh) onTrayRefresh();
        };
        h.pickSaveLocation = [this](QString suggestedName) {
            suggestedNames << suggestedName;
            if (pickerFails) return failPick();
            return answerPick(pickedPath);
        };
        return h;
    }

    // Opens the dialog through the dialog service, as the settings page does; gives the view.
    QObject* openDialog() {
        w.service().setLanguageHooks(hooks());
        dialogTask.emplace(w.service().languageDialog(settings));
        return w.openedView();
    }

    bool dialogClosed() {
        return dialogTask && DialogWindow::waitFor([&] { return dialogTask->isReady(); });
    }

    QQuickItem* tile(int index) {
        const QByteArray name = "languageTile" + QByteArray::number(index);
        const QList<QQuickItem*> found = testing::namedItems(w.window(), name.constData());
        return found.isEmpty() ? nullptr : found.constFirst();
    }

    // A real click on the tile, scrolled into view first.
    void tapTile(QObject* view, int index) {
        QQuickItem* item = tile(index);
        ASSERT_NE(item, nullptr);
        auto* scroller = itemOf(view, "dialogScroller");
        ASSERT_NE(scroller, nullptr);
        const QPointF inScroller = item->mapToItem(scroller, QPointF(0, 0));
        if (inScroller.y() < 0 || inScroller.y() + item->height() > scroller->height()) {
            const qreal contentY = scroller->property("contentY").toReal();
            scroller->setProperty("contentY", contentY + inScroller.y());
            QTest::qWait(0);
        }
        pressItem(w.window(), item);
    }

    DialogWindow w;
    testing::StoreFixture store;
    std::unique_ptr<PersistenceService> persistence = store.open();
    SettingsNotifier settings{*persistence};
    std::optional<QCoro::Task<>> dialogTask;

    int trayRefreshes = 0;
    std::function<void()> onTrayRefresh;
    QStringList suggestedNames;
    std::optional<QString> pickedPath;
    bool pickerFails = false;
};

}  // namespace quendrel
