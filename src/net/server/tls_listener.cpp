/*
 * Passes each incoming descriptor on as a signal, creating no socket.
 */
#include "net/server/tls_listener.h"

namespace quendrel {

void TlsListener::incomingConnection(qintptr descriptor) {
    emit accepted(descriptor);
}

}  // namespace quendrel
