/*
 * Builds the errors a request fails with and turns an exception into text for people. An error
 * made from an answer has only the status in what(), while the answer itself is kept so that
 * describeRequestError can draw the wording from its body when asked.
 */
#include "net/client/request_error.h"

namespace quendrel {

namespace {

// A body that is neither a message nor text is shown as its JSON, cut short
// so that a large answer does not flood the log.
constexpr qsizetype maxDescribedJson = 200;

QString answerMessage(const ResponseBody& body) {
    if (const QString* text = std::get_if<QString>(&body)) return *text;
    const Json& json = std::get<Json>(body);
    if (json.is_object()) {
        const auto it = json.find("message");
        if (it != json.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    }
    // Invalid UTF-8 inside the JSON is replaced rather than thrown on, so the answer can still be
    // described.
    QString dumped =
        QString::fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
    // A dump of 500 characters becomes its first 200 and an ellipsis.
    if (dumped.size() > maxDescribedJson) dumped = dumped.left(maxDescribedJson) + u'…';
    return dumped;
}

}  // namespace

RequestError::RequestError(Kind kind, const QString& message, Detail detail)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_detail(detail) {}

RequestError::RequestError(ClientResponse answer)
    : std::runtime_error("The peer answered with status " + std::to_string(answer.status)),
      m_kind(Kind::badAnswer),
      m_answer(std::move(answer)) {}

QString describeRequestError(const std::exception& error) {
    // Building the text can itself throw, for instance when memory runs out; the fixed text below
    // keeps the promise not to throw.
    try {
        const auto* failed = dynamic_cast<const RequestError*>(&error);
        if (failed && failed->answer()) {
            const ClientResponse& answer = *failed->answer();
            return u'[' + QString::number(answer.status) + QStringLiteral("] ") +
                   answerMessage(answer.body);
        }
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Request failed");
    }
}

}  // namespace quendrel
