#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

#include <QString>

#include "core/platform/dialog_service.h"
#include "support/gate.h"

namespace quendrel {

// A DialogService for tests of the core and the network: every question is answered at once
// from a per-kind queue of scripted answers (none, the dismissal, when the queue is empty), and
// everything asked or shown is recorded in order.
class FakeDialogService : public DialogService {
public:
    enum class Kind {
        confirm,
        overwriteFiles,
        textInput,
        pin,
        singleActionSheet,
        uploadSummary,
        pairingRequest,
        infoSnackBar,
        errorSnackBar,
    };

    // std::monostate: dismissed. bool for the yes/no kinds, QString for the text kinds.
    using Answer = std::variant<std::monostate, bool, QString>;

    struct Call {
        Kind kind;
        QString title;                // also the upload summary's alias and the snack bar's text
        std::optional<QString> text;  // confirm's text, overwrite's names, the sheet's text
        QString initialValue;         // textInput
        QString hint;                 // pin
        bool hintIsError = false;
        bool digitsOnly = false;
        QString buttonLabel;  // singleActionSheet; the snack bar's action label
        bool warning = false;
        int sent = 0;
        int failed = 0;
        qint64 totalBytes = 0;
        qint64 elapsedMs = 0;
        QString reason;  // the upload summary's
        std::optional<FavoriteDevice> candidate;
        std::function<void()> onActionPressed;  // a snack bar's action, to press it in a test
    };

    // --- scripting ---
    void answer(Kind kind, Answer value) { m_answers[kind].push_back(std::move(value)); }
    void answerConfirm(std::optional<bool> value) { answer(Kind::confirm, toAnswer(value)); }
    void answerOverwrite(std::optional<bool> value) {
        answer(Kind::overwriteFiles, toAnswer(value));
    }
    void answerTextInput(std::optional<QString> value) { answer(Kind::textInput, toAnswer(value)); }
    void answerPin(std::optional<QString> value) { answer(Kind::pin, toAnswer(value)); }
    void answerSingleAction(std::optional<bool> value) {
        answer(Kind::singleActionSheet, toAnswer(value));
    }
    void answerUploadSummary(std::optional<bool> value) {
        answer(Kind::uploadSummary, toAnswer(value));
    }
    void setNavigatorMounted(bool mounted) { m_mounted = mounted; }
    // From now on each answer waits for the gate to open, as a person who takes their time (the
    // question is recorded at once); nullptr answers at once again.
    void holdAnswersAt(testing::Gate* gate) { m_gate = gate; }
    // Runs as each question is asked, before it is answered: lets a test look at the state the
    // caller is in while it waits.
    void setOnAsk(std::function<void(const Call&)> onAsk) { m_onAsk = std::move(onAsk); }

    // --- what happened ---
    const std::vector<Call>& calls() const { return m_calls; }
    std::vector<Call> callsOf(Kind kind) const {
        std::vector<Call> found;
        for (const auto& call : m_calls) {
            if (call.kind == kind) found.push_back(call);
        }
        return found;
    }
    int count(Kind kind) const { return static_cast<int>(callsOf(kind).size()); }
    // Scripted answers nobody asked for; a test usually expects none left.
    int unusedAnswers() const {
        int left = 0;
        for (const auto& [kind, queue] : m_answers) left += static_cast<int>(queue.size());
        return left;
    }

    // --- DialogService ---
    bool navigatorMounted() const override { return m_mounted; }

    QCoro::Task<std::optional<bool>> confirm(QString title, std::optional<QString> text) override {
        Call call{.kind = Kind::confirm, .title = title, .text = text};
        const std::optional<bool> answer = take<bool>(std::move(call));
        co_await held();
        co_return answer;
    }

    QCoro::Task<std::optional<bool>> overwriteFiles(std::optional<QString> names) override {
        Call call{.kind = Kind::overwriteFiles, .text = names};
        const std::optional<bool> answer = take<bool>(std::move(call));
        co_await held();
        co_return answer;
    }

    QCoro::Task<std::optional<QString>> textInput(QString title, QString initialValue) override {
        Call call{.kind = Kind::textInput, .title = title, .initialValue = initialValue};
        const std::optional<QString> answer = take<QString>(std::move(call));
        co_await held();
        co_return answer;
    }

    QCoro::Task<std::optional<QString>> pin(QString hint, bool hintIsError,
                                            bool digitsOnly) override {
        Call call{
            .kind = Kind::pin, .hint = hint, .hintIsError = hintIsError, .digitsOnly = digitsOnly};
        const std::optional<QString> answer = take<QString>(std::move(call));
        co_await held();
        co_return answer;
    }

    QCoro::Task<std::optional<bool>> singleActionSheet(QString title, QString text,
                                                       QString buttonLabel, bool warning) override {
        Call call{.kind = Kind::singleActionSheet,
                  .title = title,
                  .text = text,
                  .buttonLabel = buttonLabel,
                  .warning = warning};
        const std::optional<bool> answer = take<bool>(std::move(call));
        co_await held();
        co_return answer;
    }

    QCoro::Task<std::optional<bool>> uploadSummary(QString alias, int sent, int failed,
                                                   qint64 totalBytes, qint64 elapsedMs,
                                                   QString reason) override {
        Call call{.kind = Kind::uploadSummary,
                  .title = alias,
                  .sent = sent,
                  .failed = failed,
                  .totalBytes = totalBytes,
                  .elapsedMs = elapsedMs,
                  .reason = reason};
        const std::optional<bool> answer = take<bool>(std::move(call));
        co_await held();
        co_return answer;
    }

    // The page is closed at once, or once the gate opens, without answering: the test answers
    // through the server holder, from setOnAsk or later, as the page's buttons would.
    QCoro::Task<> pairingRequest(FavoriteDevice candidate) override {
        Call call{.kind = Kind::pairingRequest, .candidate = std::move(candidate)};
        record(call);
        co_await held();
    }

    void showInfoSnackBar(QString text, std::optional<SnackBarAction> action = {}) override {
        Call call{.kind = Kind::infoSnackBar, .title = text};
        if (action) {
            call.buttonLabel = action->label;
            call.onActionPressed = action->onPressed;
        }
        record(call);
    }

    void showErrorSnackBar(QString text) override {
        record(Call{.kind = Kind::errorSnackBar, .title = text});
    }

private:
    template <class T>
    static Answer toAnswer(const std::optional<T>& value) {
        if (!value) return std::monostate{};
        return *value;
    }

    void record(const Call& call) {
        m_calls.push_back(call);
        if (m_onAsk) m_onAsk(m_calls.back());
    }

    QCoro::Task<> held() {
        if (m_gate) co_await *m_gate;
    }

    // The next scripted answer of the call's kind, as a T; none when the queue is empty or the
    // answer is the dismissal.
    template <class T>
    std::optional<T> take(Call call) {
        record(call);
        auto& queue = m_answers[call.kind];
        if (queue.empty()) return std::nullopt;
        std::optional<T> value;
        if (const T* scripted = std::get_if<T>(&queue.front())) {
            value = *scripted;
        } else if (!std::holds_alternative<std::monostate>(queue.front())) {
            throw std::logic_error("FakeDialogService: an answer of the wrong kind was scripted");
        }
        queue.pop_front();
        return value;
    }

    bool m_mounted = true;
    testing::Gate* m_gate = nullptr;
    std::function<void(const Call&)> m_onAsk;
    std::map<Kind, std::deque<Answer>> m_answers;
    std::vector<Call> m_calls;
};

}  // namespace quendrel
