#include "net/http/secret_compare.h"

#include <QByteArray>

namespace quendrel {

// Compares the UTF-8 forms; strings of different length are unequal before any byte is looked at.
bool constantTimeEquals(const QString& a, const QString& b) {
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    if (x.size() != y.size()) return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < x.size(); ++i) {
        // OR keeps a bit once set, so later equal bytes cannot hide an earlier mismatch.
        difference |= static_cast<unsigned char>(x[i] ^ y[i]);
    }
    return difference == 0;
}

}  // namespace quendrel
