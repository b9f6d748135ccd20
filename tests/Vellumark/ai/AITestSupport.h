#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <deque>

#include "platform/core/MainQueue.h"
#include "platform/desktop/HttpTransport.h"

namespace vm::test {

inline const QString kAPIKey = QStringLiteral("sk-test-0123");

// A finished Responses reply whose one message holds `text`.
inline QByteArray completedBody(const QString& text) {
    const QJsonObject part{{QStringLiteral("type"), QStringLiteral("output_text")},
                           {QStringLiteral("text"), text}};
    const QJsonObject item{{QStringLiteral("type"), QStringLiteral("message")},
                           {QStringLiteral("content"), QJsonArray{part}}};
    const QJsonObject reply{{QStringLiteral("status"), QStringLiteral("completed")},
                            {QStringLiteral("output"), QJsonArray{item}}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// An inline reply: the JSON edit list {original, replacement} the model is asked for.
inline QString editListReply(const QList<std::pair<QString, QString>>& edits) {
    QJsonArray array;
    for (const auto& [original, replacement] : edits)
        array.append(QJsonObject{{QStringLiteral("original"), original},
                                 {QStringLiteral("replacement"), replacement}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

inline HttpResponse okReply(const QString& text) {
    return HttpResponse{200, completedBody(text), false};
}

// The instruction a request sent, without the client's fixed preamble.
inline QString sentInstruction(const QByteArray& body) {
    const QString instructions =
        QJsonDocument::fromJson(body).object().value(QStringLiteral("instructions")).toString();
    return instructions.mid(instructions.indexOf(u'\n') + 1);
}

// A transport that keeps every request and answers only when the test says, even after the
// request was cancelled: a reply that comes back late, as a slow or deaf network delivers it.
class HeldHttpTransport final : public HttpTransport {
public:
    explicit HeldHttpTransport(MainQueue& queue) : m_queue(queue) {}

    struct Held {
        HttpRequest request;
        CancellationToken cancellation;
        Completion completion;
    };
    void send(const HttpRequest& request, const CancellationToken& cancellation,
              Completion completion) override {
        held.push_back({request, cancellation, std::move(completion)});
    }
    // Answers request `index` (in order of sending) through the main queue.
    void deliver(size_t index, Result<HttpResponse> answer) {
        m_queue.post(
            [completion = held.at(index).completion, answer = std::move(answer)] { completion(answer); });
    }

    std::deque<Held> held;

private:
    MainQueue& m_queue;
};

}  // namespace vm::test
