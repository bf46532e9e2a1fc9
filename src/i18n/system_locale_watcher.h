#pragma once

#include <QObject>
#include <QStringList>

#include "core/locale/locale_state.h"

namespace quendrel {

// Follows changes of the system's preferred locales while the app follows the device's
// locale; ignores them once the user has chosen a language.
class SystemLocaleWatcher : public QObject {
    Q_OBJECT
public:
    // Listens for QEvent::LocaleChange on the application object, when there is one.
    explicit SystemLocaleWatcher(LocaleState& state = LocaleState::instance(),
                                 QObject* parent = nullptr);

    // The first tag becomes current, still following the device; an empty list gives the
    // base locale.
    void onSystemLocalesChanged(const QStringList& tags);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LocaleState& m_state;
};

}  // namespace quendrel
