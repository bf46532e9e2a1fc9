#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorotask.h>

#include "records/device.h"
#include "records/ordered_map.h"
#include "records/session_records.h"

namespace quendrel {

class ClientConnection;
class HttpClient;
class StateContainer;

// Sends the accepted files of a session one after the other, publishing
// each file's progress, and ends the session with a message or the summary.
// A file that fails does not stop the others; a cancel from either side
// stops the loop before the next file. Every file goes on `connection`, the
// one the session's offer left open when it did. Returns once the session is
// closed.
QCoro::Task<> uploadFiles(StateContainer& container, QString sessionId,
                          std::shared_ptr<const HttpClient> client, Device target,
                          OrderedMap<SendingFile> files,
                          std::shared_ptr<ClientConnection> connection);

}  // namespace quendrel
