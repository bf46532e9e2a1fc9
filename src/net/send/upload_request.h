#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "core/records/device.h"
#include "core/records/session_records.h"
#include "net/client/client_request.h"

namespace quendrel {

// The request that uploads one accepted file of a session to `target`: the
// file streamed from its path, or its bytes held in memory, on
// `connection`. Throws when the file has neither.
ClientRequest uploadRequest(const Device& target, const std::optional<QString>& remoteSessionId,
                            const SendingFile& file, std::shared_ptr<CancelToken> token,
                            SendProgress onProgress, std::shared_ptr<ClientConnection> connection);

}  // namespace quendrel
