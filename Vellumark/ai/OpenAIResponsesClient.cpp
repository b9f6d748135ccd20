/*
 * Sends one editing request or one model lookup to the Responses API and turns the outcome into a
 * text or a readable error. transform and testConnection validate their input, build a request and
 * pass it to send, which settles cancellation, transport errors, HTTP status and size before
 * handing back a body. completedText then decodes an editing reply and cleans its text. Input
 * errors leave through failLater and produce no diagnostics record, since they never reach send.
 * The callbacks do not capture the client, but the diagnostics store and the queue are held as
 * bare pointers and must outlive the work.
 */
#include "Vellumark/ai/OpenAIResponsesClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "Vellumark/pages/AppEnvironment.h"
#include "Vellumark/pages/PagesRecords.h"
#include "platform/core/Json.h"
#include "platform/core/MainQueue.h"
#include "platform/core/Unicode.h"

namespace vm {

namespace {

Error appError(const char* message) {
    return Error(AppError(QString::fromUtf8(message)));
}

// clang-format off
const char* const kTimedOutMessage = "응답 시간이 초과되었습니다. 결과가 적용되지 않았습니다. 잠시 후 다시 요청해 주세요.";
// clang-format on

QString statusMessage(int status) {
    // Codes with their own advice come first, then the 5xx range, then a general message that
    // shows the number: 429 speaks of limits, 503 of a server problem, and 418 appears as "HTTP
    // 418".
    switch (status) {
        case 401:
            return QStringLiteral("API 키가 유효하지 않습니다. AI 설정을 확인해 주세요.");
        case 403:
            return QStringLiteral("이 계정에서 요청한 모델을 사용할 수 없습니다.");
        case 404:
            return QStringLiteral("모델 ID나 계정의 모델 접근 권한을 확인해 주세요.");
        case 429:
            return QStringLiteral(
                "요청 한도 또는 결제 잔액을 확인해 주세요. 자동으로 재요청하지 않았습니다.");
        default:
            break;
    }
    if (status >= 500 && status <= 599)
        return QStringLiteral("AI 서버에 일시적인 문제가 있습니다. 잠시 후 다시 요청해 주세요.");
    return QStringLiteral("AI 요청에 실패했습니다 (HTTP %1). 설정과 요청 내용을 확인해 주세요.").arg(status);
}

// An absent field stays distinct from an empty one: completedText treats a refusal that is
// present, even as an empty string, as a refusal.
struct ContentPart {
    QString type;
    std::optional<QString> text;
    std::optional<QString> refusal;
};

// The reply of a POST: {"status", "output": [{"type", "content"?: [{"type", "text"?, "refusal"?}]}]}.
struct ParsedResponse {
    QString status;
    QList<std::pair<QString, QList<ContentPart>>> output;
};

// All or nothing: one malformed item or part makes the whole reply undecodable, so a partly read
// result is never passed on as complete.
std::optional<ParsedResponse> decodeResponse(const QByteArray& body) {
    auto root = json::parseObject(body);
    if (!root)
        return std::nullopt;
    json::ObjectReader reader(*root);
    auto status = reader.requiredString(QStringLiteral("status"));
    auto output = reader.requiredArray(QStringLiteral("output"));
    if (!status || !output)
        return std::nullopt;
    ParsedResponse response{*status, {}};
    for (qsizetype i = 0; i < output->size(); ++i) {
        const QString path = json::indexPath(reader.pathOf(QStringLiteral("output")), i);
        auto itemObject = json::toObject(output->at(i), path);
        if (!itemObject)
            return std::nullopt;
        json::ObjectReader item(*itemObject, path);
        auto type = item.requiredString(QStringLiteral("type"));
        auto content = item.optionalArray(QStringLiteral("content"));
        // Two layers: the outer check catches a value the reader rejected, while an absent
        // "content" passes and is resolved below.
        if (!type || !content)
            return std::nullopt;
        QList<ContentPart> parts;
        // An item without content is kept with no parts, so output items that carry no text do not
        // spoil the reply.
        const QJsonArray contentArray = content->value_or(QJsonArray());
        for (qsizetype j = 0; j < contentArray.size(); ++j) {
            const QString partPath = json::indexPath(item.pathOf(QStringLiteral("content")), j);
            auto partObject = json::toObject(contentArray.at(j), partPath);
            if (!partObject)
                return std::nullopt;
            json::ObjectReader part(*partObject, partPath);
            auto partType = part.requiredString(QStringLiteral("type"));
            auto text = part.optionalString(QStringLiteral("text"));
            auto refusal = part.optionalString(QStringLiteral("refusal"));
            if (!partType || !text || !refusal)
                return std::nullopt;
            parts.append(ContentPart{*partType, *text, *refusal});
        }
        response.output.append({*type, parts});
    }
    return response;
}

}  // namespace

OpenAIResponsesClient::OpenAIResponsesClient(QString key, Transport t, DiagnosticsStore& diagnostics,
                                             MainQueue& queue, QUrl baseURL)
    : apiKey(std::move(key)),
      transport(std::move(t)),
      m_diagnostics(&diagnostics),
      m_queue(&queue),
      m_baseURL(std::move(baseURL)) {}

OpenAIResponsesClient::Transport OpenAIResponsesClient::defaultTransport(const AppEnvironment& environment,
                                                                         HttpTransport& live,
                                                                         MainQueue& queue) {
    if (environment.isTesting()) {
        MainQueue* q = &queue;
        return [q](const HttpRequest&, const CancellationToken&, HttpTransport::Completion completion) {
            // Posted so that the refusal, like a real reply, arrives after the call has returned.
            q->post([completion] {
                completion(std::unexpected(appError("테스트에서는 실제 AI 서버에 요청하지 않습니다.")));
            });
        };
    }
    // The lambda keeps this pointer, so the live transport must outlive every copy of the returned
    // Transport.
    HttpTransport* transport = &live;
    return [transport](const HttpRequest& request, const CancellationToken& cancellation,
                       HttpTransport::Completion completion) {
        transport->send(request, cancellation, std::move(completion));
    };
}

Result<QString> OpenAIResponsesClient::validatedModel(const QString& model) {
    // One letter or digit, then up to 127 further characters, so 128 at most. The anchors cover
    // the whole string, including a final line break. Slash, question mark, percent sign and space
    // are excluded, which lets testConnection append the ID to a URL path unescaped.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9][A-Za-z0-9._:-]{0,127}\\z"));
    // Outer spaces are forgiven: " my-model " becomes "my-model", while "my model" and ".model"
    // fail.
    const QString trimmed = model.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return std::unexpected(
            appError("모델 ID를 확인해 주세요. 영문·숫자와 점, 밑줄, 콜론, 하이픈을 사용할 수 있습니다."));
    return trimmed;
}

// The checks run from the outside in: size, shape, status, refusal, then the text. Text from an
// unfinished or refused reply is therefore never returned, even if some is present.
Result<QString> OpenAIResponsesClient::completedText(const QByteArray& body) {
    std::optional<ParsedResponse> response;
    // An oversized body is not parsed at all; the empty result leads to the same message as a
    // malformed one.
    if (body.size() <= kMaxResponseBytes)
        response = decodeResponse(body);
    if (!response)
        return std::unexpected(appError("AI 응답 형식을 확인하지 못했습니다."));
    if (response->status != QLatin1String("completed"))
        return std::unexpected(
            appError("AI 응답이 끝까지 완료되지 않았습니다. 선택 범위를 줄여 다시 요청해 주세요."));
    QList<ContentPart> parts;
    for (const auto& [type, content] : response->output) {
        // Other output items are ignored, whatever their content. Parts of several messages are
        // gathered in their order of arrival.
        if (type == QLatin1String("message"))
            parts += content;
    }
    for (const auto& part : parts) {
        // A single refusal discards the whole result, including text in other parts. The field
        // counts even when the part's type says something else.
        if (part.type == QLatin1String("refusal") || part.refusal)
            return std::unexpected(appError("AI가 이 요청에 대한 편집 결과를 제공하지 않았습니다."));
    }
    QStringList texts;
    for (const auto& part : parts) {
        // Parts are joined with a line break below, so "A" and "B" become "A", a line break and
        // "B".
        if (part.type == QLatin1String("output_text") && part.text)
            texts << *part.text;
    }
    // C0 control characters other than tab and the line breaks (NUL, ESC, …) never reach the
    // document: they are dropped here, before the review shows the result and before anything
    // of it is placed. Half a surrogate pair (a JSON escape such as \ud800 alone) becomes U+FFFD
    // here too, as any writer would make it, so the review shows exactly what is written.
    QString joined = unicode::repairingUnpairedSurrogates(texts.join(QLatin1Char('\n')));
    joined.removeIf([](QChar c) {
        return c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r');
    });
    // Measured after cleaning, so a reply made only of control characters counts as empty. The
    // limit is in UTF-8 bytes: 70,000 Hangul syllables take 210,000 bytes and are rejected. The
    // trimming serves the test alone; the returned text keeps its outer whitespace.
    if (joined.trimmed().isEmpty() || joined.toUtf8().size() > kMaxResultBytes)
        return std::unexpected(appError("AI 결과가 비어 있거나 너무 큽니다."));
    return joined;
}

// Lets a validation error arrive the way a network reply does, so callers never see their
// completion run inside the call. Error and completion are copied because the originals may be
// gone by then.
void OpenAIResponsesClient::failLater(const Error& error, const Completion& completion) const {
    m_queue->post([completion, error] { completion(std::unexpected(error)); });
}

// Builds what both calls share: address, limits and the authorization header. The method is left
// to the caller, and `path` must begin with a slash because it is appended as plain text.
HttpRequest OpenAIResponsesClient::request(const QString& path, double timeoutSeconds) const {
    HttpRequest request;
    QString base = m_baseURL.toString(QUrl::StripTrailingSlash);
    request.url = QUrl(base + path);
    request.timeoutSeconds = timeoutSeconds;
    // Lets the transport stop early; send checks the size again when the reply arrives.
    request.maxResponseBytes = kMaxResponseBytes;
    request.headers.append(
        {QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + apiKey.toUtf8()});
    return request;
}

void OpenAIResponsesClient::transform(const QString& text, const QString& instruction, const QString& model,
                                      const CancellationToken& cancellation, Completion completion) const {
    auto validModel = validatedModel(model);
    if (!validModel)
        return failLater(validModel.error(), completion);
    // Bytes and visible characters are limited separately, because one grapheme can take many
    // bytes: 10,000 family emoji of 25 bytes each stay below 30,000 characters but make 250,000
    // bytes and are refused. The byte test comes first, so graphemes are counted only in text of
    // bounded size.
    if (text.trimmed().isEmpty() || text.toUtf8().size() > kMaxTextBytes ||
        unicode::graphemeCount(text) > kMaxTextCharacters)
        return failLater(
            appError("선택한 내용이 비어 있거나 30,000자를 넘습니다. 범위를 나누어 요청해 주세요."),
            completion);
    if (instruction.trimmed().isEmpty() || instruction.toUtf8().size() > kMaxInstructionBytes)
        return failLater(appError("요청 내용이 비어 있거나 너무 깁니다."), completion);

    HttpRequest post = request(QStringLiteral("/v1/responses"), kTransformTimeoutSeconds);
    post.method = "POST";
    post.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    // The preamble and the user's instruction travel in "instructions", and the document text
    // alone in "input", which keeps the text to be edited apart from the orders. The text goes out
    // untrimmed. If the token limit cuts the answer short, its status is not "completed" and
    // completedText rejects it.
    const QJsonObject body{
        {QStringLiteral("model"), *validModel},
        {QStringLiteral("instructions"), kPreamble + QLatin1Char('\n') + instruction},
        {QStringLiteral("input"), text},
        {QStringLiteral("store"), false},
        {QStringLiteral("max_output_tokens"), kMaxOutputTokens},
    };
    post.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    send(post, cancellation, [completion](Result<QByteArray> reply) {
        if (!reply)
            return completion(std::unexpected(reply.error()));
        completion(completedText(*reply));
    });
}

void OpenAIResponsesClient::testConnection(const QString& model, const CancellationToken& cancellation,
                                           Completion completion) const {
    auto validModel = validatedModel(model);
    if (!validModel)
        return failLater(validModel.error(), completion);
    // Copied because the callback needs it for the comparison after this function has returned.
    const QString id = *validModel;
    send(request(QStringLiteral("/v1/models/") + id, kModelLookupTimeoutSeconds), cancellation,
         [completion, id](Result<QByteArray> reply) {
             if (!reply)
                 return completion(std::unexpected(reply.error()));
             std::optional<QString> confirmed;
             if (auto object = json::parseObject(*reply)) {
                 if (auto value = json::ObjectReader(*object).requiredString(QStringLiteral("id")))
                     confirmed = *value;
             }
             // A successful status is not enough: the body must name the same ID. An unreadable
             // body or a missing "id" leaves `confirmed` empty, which never equals an ID.
             if (confirmed != id)
                 return completion(std::unexpected(appError("모델 접근 권한을 확인하지 못했습니다.")));
             completion(id);
         });
}

void OpenAIResponsesClient::send(const HttpRequest& request, const CancellationToken& cancellation,
                                 BodyCompletion completion) const {
    // A local copy of the pointer keeps the callbacks below from capturing the client, which may
    // be destroyed while a request is under way.
    DiagnosticsStore* diagnostics = m_diagnostics;
    // One record per request; an outcome reached after cancellation counts as cancelled.
    auto finish = [diagnostics, cancellation, completion](DiagnosticsStore::Code code,
                                                          Result<QByteArray> result) {
        // Recorded before the completion runs, so the entry exists when the caller reacts.
        // Cancellation replaces only the recorded code; the result is passed on as it came.
        diagnostics->record(DiagnosticsStore::Category::ai,
                            cancellation.isCancelled() ? DiagnosticsStore::Code::cancelled : code);
        completion(std::move(result));
    };
    auto cancelled = [finish] {
        finish(DiagnosticsStore::Code::cancelled, std::unexpected(Error(CancellationError())));
    };
    auto failed = [finish](const Error& error) {
        finish(DiagnosticsStore::Code::failure, std::unexpected(error));
    };

    // Nothing is sent for a token that is already cancelled, yet the outcome is still recorded,
    // and posted so that it arrives after the call returns.
    if (cancellation.isCancelled()) {
        m_queue->post(cancelled);
        return;
    }
    transport(request, cancellation, [=](Result<HttpResponse> reply) {
        if (!reply) {
            const auto* transportError = reply.error().as<HttpTransportError>();
            // An error of another kind, such as the test transport's refusal, already carries its
            // own message and is passed on unchanged.
            if (!transportError)
                return failed(reply.error());
            switch (transportError->code) {
                case HttpTransportError::Code::cancelled:
                    return cancelled();
                case HttpTransportError::Code::timedOut:
                    return failed(appError(kTimedOutMessage));
                case HttpTransportError::Code::refused:
                case HttpTransportError::Code::network:
                    return failed(appError("네트워크 연결을 확인해 주세요. 결과가 적용되지 않았습니다."));
            }
        }
        // A reply that arrives after cancellation is dropped, even a good one, so its text cannot
        // reach a caller who gave up.
        if (cancellation.isCancelled())
            return cancelled();
        if (!reply->statusCode)
            return failed(appError("서버 응답을 확인하지 못했습니다."));
        const int status = *reply->statusCode;
        // Comes before the size check, so a 500 with a huge error page is reported as a server
        // problem, not as a reply that is too large.
        if (status < 200 || status > 299)
            return failed(Error(AppError(statusMessage(status))));
        // Both tests matter: the flag covers a body the transport cut off, which may itself fit
        // the limit, and the size covers a transport that does not enforce one. Exactly 1,000,000
        // bytes still pass.
        if (reply->bodyExceededLimit || reply->body.size() > kMaxResponseBytes)
            return failed(appError("서버 응답이 너무 커 검토를 중단했습니다."));
        finish(DiagnosticsStore::Code::success, reply->body);
    });
}

}  // namespace vm
