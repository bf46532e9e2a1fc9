/*
 * Drives the about page through a harness window and checks how it opens, how wide its content is,
 * what it shows and which pages its buttons lead to. Tests that need the window build an
 * AboutScreen, get the page's object from it and read named items through their properties. The
 * choice of icon file and the platform note are tested on the view models alone, without a window.
 * Results that arrive later are awaited by running the event loop, and an overridden platform has
 * to be put back at the end of its test.
 */
#include <QPointer>
#include <QQuickItem>

#include <gtest/gtest.h>

#include "app/view_model_services.h"
#include "core/platform/platform.h"
#include "core/util/blocking_wait.h"
#include "core/util/detached.h"
#include "support/home_harness.h"
#include "ui/about/about_page_view_model.h"
#include "ui/common/formatting.h"
#include "ui/common/web_pages.h"

namespace quendrel {
using testing::waitUntil;

namespace {

// Holds a harness of its own, so the window, the fakes and the list of opened URLs start afresh
// wherever one is made. The helpers forward to the harness, adding the direct way to open the page
// and a pause after clicks.
struct AboutScreen {
    testing::HomeHarness h;
    explicit AboutScreen(QSize size = QSize(600, 900)) : h(size) {}

    QObject* lastView() const { return h.lastView(); }
    QObject* openedView(const char* name) const { return h.openedView(name); }
    // Starts the page's coroutine without waiting for its end, because the test has to work with
    // the page while it is showing. The page is then found by its object name, and callers check
    // the result for null.
    QObject* openAbout() {
        startDetached(&h.tabDialogs, h.tabDialogs.aboutPage(), "Test", "Showing the about page");
        return openedView("aboutPage");
    }
    QQuickItem* part(QObject* view, const char* name) const { return h.part(view, name); }
    QList<QQuickItem*> shownParts(QObject* view, const char* name) const {
        return h.shownParts(view, name);
    }
    // Returns void because ASSERT_NE needs that. A missing item ends this helper but not the
    // calling test, which goes on after recording the failure.
    void clickIn(QObject* view, const char* name) const {
        QQuickItem* item = part(view, name);
        ASSERT_NE(item, nullptr) << name;
        h.click(item);
        testing::spin(20);
    }
};

}  // namespace

TEST(AboutPage, TheDrawersAboutEntryCachesTheIconThenPushesThePage) {
    AboutScreen s;  // narrow: the drawer
    ASSERT_NE(s.h.window, nullptr);
    testing::spin(50);
    s.h.click(s.h.shownItem("menuButton"));
    QQuickItem* entry = nullptr;
    // The entry can't be clicked until the menu button has brought the drawer up, so it is polled
    // for.
    ASSERT_TRUE(waitUntil([&] {
        entry = s.h.shownItem("destination4");
        return entry != nullptr;
    }));
    testing::spin(300);  // the drawer slides in under the pointer
    s.h.click(s.h.shownItem("destination4"));
    QObject* page = s.openedView("aboutPage");
    ASSERT_NE(page, nullptr);
    // Going through the drawer entry caches exactly one image, before the test touches the page.
    // The name expected here covers window ratios up to 2: 256 at 1 or below, 512 above.
    ASSERT_EQ(s.h.fx.imageCache.precached.size(), 1);
    EXPECT_EQ(s.h.fx.imageCache.precached.first(),
              ":/assets/img/app_icon-" +
                  QString(s.h.window->devicePixelRatio() <= 1 ? "256" : "512") + ".png");

    s.clickIn(page, "backButton");
    // Going back may delete the page. The QPointer then turns null, so the wait ends on either
    // outcome without reading a deleted object.
    const QPointer<QObject> watched(page);
    EXPECT_TRUE(waitUntil([&] { return !watched || !watched->property("visible").toBool(); }));
}

// Hands the home view model made-up ratios, which a real window could not be made to take on.
TEST(AboutPage, TheIconFileFollowsThePixelRatio) {
    struct Case {
        double ratio;
        const char* file;
    };
    // The limits are inclusive: 1 still gets the 256 file and 2 still gets the 512 file, while 1.5
    // goes up to 512 and not down to 256.
    const Case cases[] = {
        {1, ":/assets/img/app_icon-256.png"},
        {1.5, ":/assets/img/app_icon-512.png"},
        {2, ":/assets/img/app_icon-512.png"},
        {2.5, ":/assets/img/app_icon-1024..png"},
    };
    testing::ContainerFixture fx;
    FakeDialogService dialogs;
    HomeViewModel home(homeServices(*fx.container), dialogs);
    int pushes = 0;
    // Stands in for showing the page, so that no window is needed, and counts how often the view
    // model asks for it.
    home.setAboutPageOpener([&pushes]() -> QCoro::Task<> {
        ++pushes;
        co_return;
    });
    for (const Case& c : cases) {
        // Waits for the whole run, so the last precached path is the one for this ratio although
        // the cache is shared by the cases.
        blockingWait(home.runOpenAbout(c.ratio));
        ASSERT_FALSE(fx.imageCache.precached.isEmpty());
        EXPECT_EQ(fx.imageCache.precached.last(), QLatin1String(c.file)) << c.ratio;
    }
    EXPECT_EQ(pushes, 4);
}

TEST(AboutPage, TheIconShowsFromTheImageCache) {
    AboutScreen s;
    // Has to be the same path the page asks for, or the page would miss the cached picture and
    // decode its own.
    const QString icon = ":/" + appIconAsset(s.h.window->devicePixelRatio());
    blockingWait(s.h.thumbnails->precache(icon));
    ASSERT_EQ(s.h.thumbnails->decodes(), 1);
    QObject* page = s.openAbout();
    ASSERT_NE(page, nullptr);
    QQuickItem* box = s.part(page, "aboutIcon");
    ASSERT_NE(box, nullptr);
    // The picture is the box's first child. value(0) gives null for an empty box, which the
    // assertion below catches.
    QQuickItem* image = box->childItems().value(0);
    ASSERT_NE(image, nullptr);
    // Image.Ready
    EXPECT_TRUE(waitUntil([&] { return image->property("status").toInt() == 1; }));
    // Still the one decode from the precaching above, so the page took its picture from the cache.
    EXPECT_EQ(s.h.thumbnails->decodes(), 1);
}

TEST(AboutPage, ContentKeepsAtMost540WideAndAtLeast15FromTheEdges) {
    struct Case {
        int width;
        double padding;
    };
    // The padding is (width - 540) / 2, but at least 15. 600 gives 30 and 1000 gives 230, both
    // leaving 540 for the content; 500 would give -20, so it gets 15 and the content is 470 wide.
    for (const Case c : {Case{600, 30}, Case{500, 15}, Case{1000, 230}}) {
        AboutScreen s(QSize(c.width, 900));
        QObject* page = s.openAbout();
        ASSERT_NE(page, nullptr) << c.width;
        QQuickItem* content = s.part(page, "aboutContent");
        ASSERT_NE(content, nullptr);
        EXPECT_DOUBLE_EQ(content->x(), c.padding) << c.width;
        EXPECT_DOUBLE_EQ(content->width(), c.width - 2 * c.padding) << c.width;
    }
}

TEST(AboutPage, TheVersionLineIsAnEmptyBoxUntilTheVersionIsKnown) {
    AboutScreen s;
    testing::Gate version;
    // Set before the page opens, so that its version lookup is held at the gate and the empty
    // state can be seen.
    s.h.versionGate = &version;
    QObject* page = s.openAbout();
    ASSERT_NE(page, nullptr);
    QQuickItem* line = s.part(page, "versionLine");
    QQuickItem* text = s.part(page, "versionText");
    ASSERT_NE(line, nullptr);
    ASSERT_NE(text, nullptr);
    // Gives the page time to settle, so a text that came too early would show up in the checks
    // below.
    testing::spin(50);
    EXPECT_EQ(text->property("text").toString(), "");
    EXPECT_EQ(line->height(), 0);

    version.open();
    EXPECT_TRUE(waitUntil([&] { return text->property("text").toString() == "Version: 1.2.3"; }));
    EXPECT_GT(line->height(), 0);
}

TEST(AboutPage, AnUnreadableVersionLeavesTheLineEmpty) {
    AboutScreen s;
    // With no known version the lookup ends without a result, unlike the test above, where it is
    // still under way.
    s.h.knownVersion.reset();
    QObject* page = s.openAbout();
    ASSERT_NE(page, nullptr);
    // Nothing appears that could be waited for, so the lookup is simply given time to finish.
    testing::spin(100);
    EXPECT_EQ(s.part(page, "versionText")->property("text").toString(), "");
}

TEST(AboutPage, ShowsTheNameTheMakerAndTheLinksOpenTheirPages) {
    AboutScreen s;
    QObject* page = s.openAbout();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(s.part(page, "aboutAppName")->property("text").toString(), "Quendrel");
    EXPECT_EQ(s.part(page, "makerLine")->property("text").toString(),
              QString("© %1 Korvit").arg(QDate::currentDate().year()));
    EXPECT_EQ(s.part(page, "makerSiteButton")->property("text").toString(), "www.korvit.example");
    EXPECT_EQ(s.part(page, "platformNote")->property("text").toString(),
              "Supported platforms: Android, iOS, Mac and Windows.");

    s.clickIn(page, "makerSiteButton");
    s.clickIn(page, "termsButton");
    s.clickIn(page, "privacyButton");
    // Comparing the whole list checks the order as well, and that each click opened exactly one
    // page.
    EXPECT_EQ(
        s.h.openedUrls,
        (QList<QUrl>{QUrl("https://www.korvit.example"),
                     QUrl("https://www.korvit.example/cross-platform/quendrel/terms.html"),
                     QUrl("https://www.korvit.example/cross-platform/quendrel/privacy.html")}));

    s.clickIn(page, "licensesButton");
    // The licences page is the about page's own, over it.
    QObject* licenses = nullptr;
    // Waits for the opened property and not just for the object, which may exist before it is
    // shown.
    ASSERT_TRUE(waitUntil([&] {
        licenses = page->findChild<QObject*>("licensesPage");
        return licenses && licenses->property("opened").toBool();
    }));
    // The list has one row per shipped component. The rows may take some turns of the event loop
    // to appear, hence the wait.
    EXPECT_TRUE(waitUntil([&] {
        return s.shownParts(licenses, "licenseEntry").size() == shippedComponents().size();
    }));
}

TEST(AboutPage, ThePlatformNoteNamesTheAppStoreOnlyOnApplesSystems) {
    struct Case {
        Platform platform;
        bool appStore;
    };
    const Case cases[] = {{Platform::macos, true},
                          {Platform::ios, true},
                          {Platform::linux, false},
                          {Platform::windows, false},
                          {Platform::android, false}};
    // One view model serves all the platforms, so the note must follow the platform at the time of
    // the call. The version source returns nothing, as the note doesn't need it.
    AboutPageViewModel about(
        []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    for (const Case& c : cases) {
        overridePlatform(c.platform);
        EXPECT_EQ(about.platformNote().contains("App Store"), c.appStore)
            << EnumInfo<Platform>::names[static_cast<int>(c.platform)];
    }
    // The override outlives this test's objects, so it is cleared for the tests that run
    // afterwards in the same process.
    overridePlatform(std::nullopt);
}

}  // namespace quendrel
