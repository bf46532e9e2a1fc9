#pragma once

#include <QString>

namespace quendrel {

// The maker's web site; the product's pages lie below it.
inline QString makerSiteUrl() {
    return QStringLiteral("https://www.korvit.example");
}

inline QString productPageUrl() {
    return makerSiteUrl() + QStringLiteral("/cross-platform/quendrel.html");
}

inline QString termsOfUseUrl() {
    return makerSiteUrl() + QStringLiteral("/cross-platform/quendrel/terms.html");
}

inline QString privacyPolicyUrl() {
    return makerSiteUrl() + QStringLiteral("/cross-platform/quendrel/privacy.html");
}

}  // namespace quendrel
