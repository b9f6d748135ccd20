#include "platform/desktop/HttpTransport.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <zlib.h>

#include "platform/core/MainQueue.h"

namespace vm {

QString HttpTransportError::description() const {
    switch (code) {
        case Code::cancelled: return describedFailure(QStringLiteral("요청을 취소했습니다."), detail);
        case Code::timedOut: return describedFailure(QStringLiteral("서버가 제시간에 응답하지 않았습니다."), detail);
        case Code::refused:
            return describedFailure(QStringLiteral("허용되지 않는 주소나 요청이어서 보내지 않았습니다."), detail);
        case Code::network: break;
    }
    return describedFailure(QStringLiteral("네트워크에 연결하지 못했습니다."), detail);
}

namespace {

bool isLoopbackAddress(const QString& host) {
    QHostAddress address;
    // Only address literals: a name could be made to resolve elsewhere.
    return address.setAddress(host) && address.isLoopback();
}

bool isSafeHeaderValue(const QByteArray& value) {
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

// The errors Qt reports for an HTTP status of 400 and above; the status itself is the answer.
bool isStatusError(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ProtocolInvalidOperationError:
        case QNetworkReply::AuthenticationRequiredError:
        case QNetworkReply::ContentAccessDenied:
        case QNetworkReply::ContentNotFoundError:
        case QNetworkReply::ContentOperationNotPermittedError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::ContentConflictError:
        case QNetworkReply::ContentGoneError:
        case QNetworkReply::UnknownContentError:
        case QNetworkReply::InternalServerError:
        case QNetworkReply::OperationNotImplementedError:
        case QNetworkReply::ServiceUnavailableError:
        case QNetworkReply::UnknownServerError:
            return true;
        default:
            return false;
    }
}

// The body of a request, readable once. Qt re-sends a request whose connection closed before
// an answer came; a body that cannot be rewound makes that re-send fail instead, so a request
// is never repeated on its own.
class SendOnceBody final : public QIODevice {
public:
    explicit SendOnceBody(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }
    qint64 size() const override { return m_bytes.size(); }
    bool seek(qint64 position) override { return !m_started && position == 0 && QIODevice::seek(0); }
    bool reset() override { return seek(0); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 count = qMin(maxSize, m_bytes.size() - pos());
        if (count <= 0)
            return count < 0 ? -1 : 0;
        m_started = true;
        memcpy(data, m_bytes.constData() + pos(), static_cast<size_t>(count));
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    bool m_started = false;
};

Result<HttpResponse> transportFailure(HttpTransportError::Code code, const QString& detail = {}) {
    return std::unexpected(Error(HttpTransportError(code, detail)));
}

// The encodings a reply may come in; they are inflated here, not by Qt. Qt inflates a whole
// arrived chunk before handing it on and stops a highly compressed reply with an error that
// cannot be told from a damaged one, so the size limit could not hold for the inflated body.
const QByteArray kAcceptedEncodings = "gzip, deflate";

// Inflates a gzip or zlib ("deflate") body as it arrives.
class BodyInflater {
public:
    BodyInflater() { m_ready = inflateInit2(&m_stream, MAX_WBITS + 32) == Z_OK; }
    ~BodyInflater() {
        if (m_ready) inflateEnd(&m_stream);
    }
    BodyInflater(const BodyInflater&) = delete;
    BodyInflater& operator=(const BodyInflater&) = delete;

    // Appends what `input` inflates to, stopping once `out` holds `maximum` bytes; false when
    // the stream is damaged. Anything after the end of the stream is not body.
    bool feed(const QByteArray& input, QByteArray& out, qint64 maximum) {
        if (!m_ready) return false;
        m_started = m_started || !input.isEmpty();
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
        m_stream.avail_in = uInt(input.size());
        char buffer[16 * 1024];
        while (!m_finished && m_stream.avail_in > 0 && out.size() < maximum) {
            const uInt room = uInt(std::min<qint64>(sizeof buffer, maximum - out.size()));
            m_stream.next_out = reinterpret_cast<Bytef*>(buffer);
            m_stream.avail_out = room;
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            out.append(buffer, qsizetype(room - m_stream.avail_out));
            if (result == Z_STREAM_END) m_finished = true;
            else if (result != Z_OK) return false;
        }
        return true;
    }
    // Some of the stream came and its end did not.
    bool isCutShort() const { return m_started && !m_finished; }

private:
    z_stream m_stream{};
    bool m_ready = false;
    bool m_started = false;
    bool m_finished = false;
};

}  // namespace

QtHttpTransport::QtHttpTransport(MainQueue& queue)
    : m_queue(queue), m_manager(std::make_unique<QNetworkAccessManager>()) {
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QtHttpTransport::~QtHttpTransport() = default;

bool QtHttpTransport::isAllowedURL(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopbackAddress(url.host());
}

void QtHttpTransport::send(const HttpRequest& request, const CancellationToken& cancellation,
                           Completion completion) {
    MainQueue* queue = &m_queue;
    auto finish = [queue, completion](Result<HttpResponse> result) {
        queue->post([completion, result = std::move(result)] { completion(result); });
    };
    if (!isAllowedURL(request.url)) {
        finish(transportFailure(HttpTransportError::Code::refused,
                                QStringLiteral("Only HTTPS requests are sent.")));
        return;
    }
    for (const auto& [name, value] : request.headers) {
        if (!isSafeHeaderValue(name) || !isSafeHeaderValue(value)) {
            finish(transportFailure(HttpTransportError::Code::refused, QStringLiteral("Invalid header.")));
            return;
        }
    }
    if (cancellation.isCancelled()) {
        finish(transportFailure(HttpTransportError::Code::cancelled));
        return;
    }

    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto& [name, value] : request.headers) networkRequest.setRawHeader(name, value);
    if (!networkRequest.hasRawHeader("Accept-Encoding")) networkRequest.setRawHeader("Accept-Encoding", kAcceptedEncodings);

    auto* body = new SendOnceBody(request.body);
    QNetworkReply* reply = m_manager->sendCustomRequest(networkRequest, request.method, body);
    body->setParent(reply);

    struct State {
        QByteArray body;
        qint64 limit = 0;
        std::unique_ptr<BodyInflater> inflater;  // the body comes compressed
        bool exceeded = false;
        bool undecodable = false;  // damaged, or in an encoding that was not offered
        bool timedOut = false;
        bool cancelled = false;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    state->limit = request.maxResponseBytes;
    QPointer<QNetworkReply> guarded(reply);

    // Reads what has arrived, never holding more than the limit plus one byte of the body as
    // it is once inflated; past the limit, or at a damaged body, the request is stopped.
    auto readArrived = [reply, state] {
        while (!state->exceeded && !state->undecodable && reply->bytesAvailable() > 0) {
            const qint64 room = state->limit - state->body.size() + 1;
            if (state->inflater) {
                const QByteArray chunk = reply->read(qMin<qint64>(reply->bytesAvailable(), 64 * 1024));
                state->undecodable = !state->inflater->feed(chunk, state->body, state->limit + 1);
            } else {
                state->body += reply->read(qMin(reply->bytesAvailable(), room));
            }
            if (state->body.size() > state->limit) {
                state->body.truncate(state->limit);
                state->exceeded = true;
            }
            if (state->exceeded || state->undecodable) reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, readArrived);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state] {
        if (state->exceeded || state->undecodable) return;
        const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
        if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate") {
            if (!state->inflater) state->inflater = std::make_unique<BodyInflater>();
            return;  // its length is that of the compressed body
        }
        if (!encoding.isEmpty() && encoding != "identity") {
            state->undecodable = true;
            reply->abort();
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > state->limit) {
            state->exceeded = true;
            reply->abort();
        }
    });
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [reply, state, readArrived, finish, cancellation] {
            if (state->done)
                return;
            state->done = true;
            readArrived();
            reply->deleteLater();
            if (state->cancelled || cancellation.isCancelled()) {
                finish(transportFailure(HttpTransportError::Code::cancelled));
                return;
            }
            if (state->timedOut) {
                finish(transportFailure(HttpTransportError::Code::timedOut));
                return;
            }
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            const auto error = reply->error();
            // A compressed body cut short is as damaged as one that does not inflate.
            if (state->inflater && state->inflater->isCutShort() && error == QNetworkReply::NoError &&
                !state->exceeded)
                state->undecodable = true;
            if (state->undecodable) {
                // Only a successful reply's body is read; another still answers with its status.
                const int code = status.isValid() ? status.toInt() : 0;
                if (code >= 200 && code <= 299)
                    finish(transportFailure(HttpTransportError::Code::network,
                                            QStringLiteral("The reply could not be decoded.")));
                else if (status.isValid())
                    finish(HttpResponse{code, {}, false});
                else
                    finish(transportFailure(HttpTransportError::Code::network, reply->errorString()));
                return;
            }
            if (status.isValid() && (error == QNetworkReply::NoError || state->exceeded ||
                                     (isStatusError(error) && status.toInt() >= 400))) {
                finish(HttpResponse{status.toInt(), state->body, state->exceeded});
            } else if (error == QNetworkReply::NoError) {
                finish(HttpResponse{std::nullopt, state->body, state->exceeded});
            } else if (error == QNetworkReply::OperationCanceledError) {
                finish(transportFailure(HttpTransportError::Code::cancelled));
            } else if (error == QNetworkReply::TimeoutError) {
                finish(transportFailure(HttpTransportError::Code::timedOut));
            } else {
                finish(transportFailure(HttpTransportError::Code::network, reply->errorString()));
            }
        });

    m_queue.postAfter(
        request.timeoutSeconds,
        [guarded, state] {
            if (!guarded || state->done)
                return;
            state->timedOut = true;
            guarded->abort();
        },
        reply);
    cancellation.onCancel([guarded, state] {
        if (!guarded || state->done)
            return;
        state->cancelled = true;
        guarded->abort();
    });
}

ScriptedHttpTransport::ScriptedHttpTransport(MainQueue& queue) : m_queue(queue) {}

void ScriptedHttpTransport::send(const HttpRequest& request, const CancellationToken& cancellation,
                                 Completion completion) {
    requests.append(request);
    Result<HttpResponse> answer =
        transportFailure(HttpTransportError::Code::network, QStringLiteral("No answer."));
    if (!m_answers.empty()) {
        answer = std::move(m_answers.front());
        m_answers.pop_front();
    }
    auto done = std::make_shared<bool>(false);
    MainQueue* queue = &m_queue;
    cancellation.onCancel([queue, done, completion] {
        if (*done)
            return;
        *done = true;
        queue->post([completion] { completion(transportFailure(HttpTransportError::Code::cancelled)); });
    });
    m_queue.post([done, completion, answer = std::move(answer)] {
        if (*done)
            return;
        *done = true;
        completion(answer);
    });
}

}  // namespace vm
