#pragma once

#include <QtQml/qqmlregistration.h>
#include <QValidator>

namespace quendrel {

// For PIN fields: strips every character that is not 0-9 from what is typed or pasted,
// instead of refusing the whole input as a plain regular-expression validator would.
class DigitsOnlyValidator : public QValidator {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit DigitsOnlyValidator(QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

    // The digits of `text` in their order; the cursor position follows what was removed.
    static QString keepDigits(const QString& text, int* pos = nullptr);
};

}  // namespace quendrel
