#pragma once

#include <map>

#include <QString>
#include <QStringList>

#include "core/platform/gallery.h"

namespace quendrel::testing {

// A gallery that takes every file, except those a test has scripted to fail; with `standIn` it
// is this system's stand-in, which has no gallery.
struct FakeGallery : Gallery {
    QStringList images;
    QStringList videos;
    int appOpenings = 0;
    // File name (the last part of the path) -> the failure the gallery reports for it.
    std::map<QString, GalleryErrorKind> failures;
    bool standIn = false;

    QCoro::Task<> putImageInAlbum(QString path) override {
        if (standIn) {
            auto putting = Gallery::putImageInAlbum(path);
            co_await std::move(putting);
        }
        refuseScripted(path);
        images << path;
    }
    QCoro::Task<> putVideoInAlbum(QString path) override {
        if (standIn) {
            auto putting = Gallery::putVideoInAlbum(path);
            co_await std::move(putting);
        }
        refuseScripted(path);
        videos << path;
    }
    void openGalleryApp() override { ++appOpenings; }

private:
    void refuseScripted(const QString& path) const {
        const auto it = failures.find(path.section(u'/', -1));
        if (it != failures.end()) throw GalleryError(it->second, "refused by the test");
    }
};

}  // namespace quendrel::testing
