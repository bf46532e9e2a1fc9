#pragma once

#include <memory>

#include <QString>

#include "core/locale/app_locale.h"

class QTranslator;

namespace quendrel {

// Qt's own built-in texts (the file dialogs' buttons and labels, standard buttons) in the app's
// locale: swaps the toolkit's catalogue installed on the application whenever the locale
// changes. A locale Qt has no catalogue for falls back to Qt's English. Installing a
// right-to-left catalogue also turns the widgets' layout direction.
class ToolkitTranslator {
public:
    // `directory` holds the toolkit's "qt_<locale>.qm" catalogues; empty: where Qt was
    // installed with them.
    explicit ToolkitTranslator(QString directory = {});
    ~ToolkitTranslator();
    ToolkitTranslator(const ToolkitTranslator&) = delete;
    ToolkitTranslator& operator=(const ToolkitTranslator&) = delete;

    // Gives true when a catalogue for `locale` was found and installed.
    bool apply(AppLocale locale);

private:
    void remove();

    QString m_directory;
    std::unique_ptr<QTranslator> m_translator;
};

}  // namespace quendrel
