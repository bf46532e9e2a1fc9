#pragma once

#include <memory>

#include <QObject>

#include <qcoro/qcorotask.h>

#include "net/http/http_request.h"

namespace quendrel {

class PersistenceService;
class WindowControl;

// The route of a second start on this computer: it holds the instance token
// and asks the running program to show its window instead.
class ShowHandler : public QObject {
    Q_OBJECT
public:
    ShowHandler(PersistenceService& persistence, WindowControl& window, QObject* parent = nullptr);

    QCoro::Task<HttpAnswer> handleShow(std::shared_ptr<HttpRequest> request);

private:
    PersistenceService& m_persistence;
    WindowControl& m_window;
};

}  // namespace quendrel
