#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "platform/core/Cancellation.h"
#include "platform/core/Error.h"

class QNetworkAccessManager;

namespace vm {

class MainQueue;

struct HttpRequest {
    QUrl url;
    QByteArray method = "GET";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    double timeoutSeconds = 60;
    // A reply body longer than this, once inflated, is not read further; the response says so.
    qint64 maxResponseBytes = 1'000'000;
};

struct HttpResponse {
    // Nothing when the reply was not an HTTP response.
    std::optional<int> statusCode;
    QByteArray body;
    // The body went past the request's limit and was cut off there.
    bool bodyExceededLimit = false;
};

// A request that did not get an HTTP response. `detail` is the network layer's own English
// message, for the diagnostics log.
struct HttpTransportError final : ErrorBase {
    enum class Code { cancelled, timedOut, refused, network };
    Code code = Code::network;
    QString detail;

    HttpTransportError(Code c, QString d = {}) : code(c), detail(std::move(d)) {}
    QString description() const override;
};

class HttpTransport {
public:
    using Completion = std::function<void(Result<HttpResponse>)>;

    virtual ~HttpTransport() = default;
    // Starts the request. The completion runs once, on the main thread, after `send` returned.
    // Cancelling the token stops the request and completes it as cancelled.
    virtual void send(const HttpRequest& request, const CancellationToken& cancellation,
                      Completion completion) = 0;
};

// The real transport over QNetworkAccessManager. HTTPS only, except plain HTTP to a loopback
// host (for tests); redirects are never followed, nothing is cached, and the time-out runs on
// the main queue. Header values holding line breaks or NUL are refused, so no value can add
// headers of its own. A gzip or deflate reply is inflated as it arrives; a successful reply
// whose body cannot be inflated is a network failure.
class QtHttpTransport final : public HttpTransport {
public:
    explicit QtHttpTransport(MainQueue& queue);
    ~QtHttpTransport() override;

    void send(const HttpRequest& request, const CancellationToken& cancellation,
              Completion completion) override;

    static bool isAllowedURL(const QUrl& url);

private:
    MainQueue& m_queue;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

// Answers each request with the next scripted result, through the main queue, and keeps the
// requests it was given.
class ScriptedHttpTransport final : public HttpTransport {
public:
    explicit ScriptedHttpTransport(MainQueue& queue);

    void send(const HttpRequest& request, const CancellationToken& cancellation,
              Completion completion) override;

    void enqueue(Result<HttpResponse> answer) { m_answers.push_back(std::move(answer)); }
    QList<HttpRequest> requests;

private:
    MainQueue& m_queue;
    std::deque<Result<HttpResponse>> m_answers;
};

}  // namespace vm
