#pragma once

#include <QString>

#include "core/records/record.h"

namespace quendrel {

// This device's TLS identity, in the forms the settings store keeps.
struct StoredSecurityContext {
    QString privateKey;       // PKCS#1 DER as bare base64
    QString certificate;      // X.509 DER as bare base64
    QString certificateHash;  // the fingerprint

    static constexpr const char* recordName = "StoredSecurityContext";
    // The key is a secret: the text form never shows it.
    static const auto& fields() {
        static const auto f = std::tuple{
            field("privateKey", &StoredSecurityContext::privateKey).redactedInText(),
            field("certificate", &StoredSecurityContext::certificate),
            field("certificateHash", &StoredSecurityContext::certificateHash),
        };
        return f;
    }
};

}  // namespace quendrel
