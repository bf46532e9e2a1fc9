/*
 * Splits a request target at its first "?" into a path, whose percent escapes are left as sent,
 * and a list of decoded query pairs.
 */
#include "net/server/request_target.h"

#include <QByteArray>

namespace quendrel {

namespace {

QString decodeQueryPart(QByteArrayView part) {
    QByteArray bytes = part.toByteArray();
    // Must come before the percent-decoding: afterwards, a "+" sent as "%2B" would become a blank
    // too.
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

}  // namespace

std::optional<RequestTarget> parseRequestTarget(QByteArrayView target) {
    if (!target.startsWith('/')) return std::nullopt;
    RequestTarget result;
    const qsizetype question = target.indexOf('?');
    result.path = QString::fromUtf8(question < 0 ? target : target.first(question));
    if (question < 0) return result;

    QByteArrayView rest = target.sliced(question + 1);
    const qsizetype hash = rest.indexOf('#');
    if (hash >= 0) rest = rest.first(hash);
    while (!rest.isEmpty()) {
        const qsizetype amp = rest.indexOf('&');
        const QByteArrayView item = amp < 0 ? rest : rest.first(amp);
        rest = amp < 0 ? QByteArrayView() : rest.sliced(amp + 1);
        if (item.isEmpty()) continue;
        // Splitting at the first "=" comes before decoding, so "a=1=2&&b" gives a with "1=2" and b
        // with an empty value, and the empty item is skipped.
        const qsizetype equals = item.indexOf('=');
        if (equals < 0) {
            result.query.append({decodeQueryPart(item), QString()});
        } else {
            result.query.append(
                {decodeQueryPart(item.first(equals)), decodeQueryPart(item.sliced(equals + 1))});
        }
    }
    return result;
}

}  // namespace quendrel
