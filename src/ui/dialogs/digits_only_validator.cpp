#include "ui/dialogs/digits_only_validator.h"

namespace quendrel {

namespace {

// Only ASCII digits: a PIN typed with other scripts' numerals would not match on the peer.
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

DigitsOnlyValidator::DigitsOnlyValidator(QObject* parent) : QValidator(parent) {}

QValidator::State DigitsOnlyValidator::validate(QString& input, int& pos) const {
    input = keepDigits(input, &pos);
    return Acceptable;
}

void DigitsOnlyValidator::fixup(QString& input) const {
    input = keepDigits(input);
}

QString DigitsOnlyValidator::keepDigits(const QString& text, int* pos) {
    QString digits;
    digits.reserve(text.size());
    int newPos = pos ? *pos : 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isAsciiDigit(text[i])) {
            digits.append(text[i]);
        } else if (pos && i < *pos) {
            --newPos;
        }
    }
    if (pos) *pos = newPos;
    return digits;
}

}  // namespace quendrel
