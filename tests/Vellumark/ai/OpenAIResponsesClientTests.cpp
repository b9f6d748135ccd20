/*
 * Runs OpenAIResponsesClient from input check to final message, covering what it sends, what it
 * refuses, how it reads replies and what it records. One client goes through the Qt transport to a
 * local HTTP server; the other gets scripted answers, for input checks and for replies that a
 * socket cannot give. Completions arrive through the test's queue, so a call is started, must not
 * finish at once, and is then pumped until its result is there. messageOf folds success,
 * cancellation and error into one string for the tables. Diagnostic records pile up within a test,
 * so a check at its end covers the requests made before it.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Vellumark/ai/OpenAIResponsesClient.h"
#include "Vellumark/pages/PagesRecords.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestServices.h"

namespace vm {
namespace {

using test::LocalHttpServer;

const QString kKey = QStringLiteral("sk-test-0123");

// Has QJsonDocument do the escaping by writing a one-element array and cutting off its brackets:
// ["a\n"] becomes "a\n" with its quotes kept. Control characters and quotes in the text thus still
// give valid JSON.
QByteArray completedBody(const QString& text) {
    return QStringLiteral(
               R"({"status":"completed","output":[{"type":"message","content":[{"type":"output_text","text":%1}]}]})")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
                 .mid(1)
                 .chopped(1))
        .toUtf8();
}

// The "ok: " prefix keeps a returned text from passing for an error message with the same words.
QString messageOf(const Result<QString>& result) {
    if (result)
        return QStringLiteral("ok: ") + *result;
    // Cancellation is told by its type, so it is tested before the error is reduced to its
    // description.
    if (result.error().is<CancellationError>())
        return QStringLiteral("cancelled");
    return result.error().description();
}

class ResponsesClientTest : public ::testing::Test {
protected:
    // Builds a new client for each call. The transport and the server are fixture members and
    // outlive it.
    OpenAIResponsesClient liveClient() {
        return OpenAIResponsesClient(
            kKey, OpenAIResponsesClient::defaultTransport(*t.services().environment, live, t.queue()),
            t.diagnostics(), t.queue(), QUrl(server.baseURL()));
    }
    OpenAIResponsesClient scriptedClient() {
        return OpenAIResponsesClient(
            kKey,
            [this](const HttpRequest& r, const CancellationToken& c, HttpTransport::Completion done) {
                // The client takes its transport as a function, so the scripted object is wrapped.
                // It stays in the fixture, where tests can queue answers and inspect requests.
                scripted.send(r, c, std::move(done));
            },
            t.diagnostics(), t.queue());
    }
    // Runs one call to its completion; `whileInFlight` runs once the server has the request.
    Result<QString> run(const std::function<void(OpenAIResponsesClient::Completion)>& call,
                        const std::function<void()>& whileInFlight = {}) {
        std::optional<Result<QString>> result;
        call([&](Result<QString> r) { result = std::move(r); });
        // Holds for refusals as well: bad input and an already cancelled token are also answered
        // later, not from inside the call.
        EXPECT_FALSE(result.has_value()) << "completed before the call returned";
        if (whileInFlight) {
            // Waits until the server has the request, so that the action really meets one in
            // flight.
            EXPECT_TRUE(test::pumpUntil(t.queue(), [&] { return !server.requests().isEmpty(); }));
            whileInFlight();
        }
        EXPECT_TRUE(test::pumpUntil(t.queue(), [&] { return result.has_value(); }));
        // If no completion came, a recognisable error takes its place, and the caller's comparison
        // fails with a readable text.
        return result.value_or(std::unexpected(Error(AppError(QStringLiteral("no completion")))));
    }
    Result<QString> transform(const OpenAIResponsesClient& client,
                              const QString& text = QStringLiteral("원문"),
                              const QString& instruction = QStringLiteral("다듬어 주세요."),
                              const QString& model = QStringLiteral("gpt-test"), CancellationToken token = {},
                              const std::function<void()>& whileInFlight = {}) {
        return run([&](auto done) { client.transform(text, instruction, model, token, done); },
                   whileInFlight);
    }
    // Keeps the order of recording, so tests can match codes to the calls that caused them.
    QList<DiagnosticsStore::Code> aiRecords() {
        QList<DiagnosticsStore::Code> codes;
        for (const auto& r : t.diagnostics().records())
            if (r.category == DiagnosticsStore::Category::ai)
                codes << r.code;
        return codes;
    }

    // Comes first because both transports take its queue when they are built.
    test::TestServices t;
    QtHttpTransport live{t.queue()};
    ScriptedHttpTransport scripted{t.queue()};
    LocalHttpServer server;
};

TEST_F(ResponsesClientTest, PostsTheFiveKeyBodyAndReturnsTheOutputText) {
    server.enqueue(LocalHttpServer::respond(200, completedBody(QStringLiteral("고친 글"))));
    // The surrounding white space must reach the server unchanged, while the model ID in the same
    // call is trimmed.
    const QString text = QStringLiteral("  원문 그대로\n");
    const auto result =
        transform(liveClient(), text, QStringLiteral("지시"), QStringLiteral(" \n gpt-4.1-mini \t"));
    EXPECT_EQ(messageOf(result), QStringLiteral("ok: 고친 글"));

    ASSERT_EQ(server.requests().size(), 1);
    const auto& seen = server.requests().first();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/v1/responses");
    EXPECT_TRUE(seen.headers.value("authorization") == "Bearer " + kKey.toUtf8());  // never printed
    EXPECT_EQ(seen.headers.value("content-type"), "application/json");
    const QJsonObject body = QJsonDocument::fromJson(seen.body).object();
    // QJsonObject returns its keys sorted, so the list is alphabetical. Comparing the whole list
    // also catches an extra key.
    EXPECT_EQ(body.keys(), (QStringList{"input", "instructions", "max_output_tokens", "model", "store"}));
    EXPECT_EQ(body.value("model").toString(), QStringLiteral("gpt-4.1-mini"));
    EXPECT_EQ(body.value("input").toString(), text);
    // The fixed preamble comes first and a single line feed separates it from the caller's
    // instruction.
    EXPECT_EQ(body.value("instructions").toString(),
              OpenAIResponsesClient::kPreamble + QStringLiteral("\n지시"));
    // Compared as a QJsonValue because toBool() would also give false for a missing key, whereas
    // an undefined value does not equal false.
    EXPECT_EQ(body.value("store"), QJsonValue(false));
    EXPECT_EQ(body.value("max_output_tokens"), QJsonValue(8192));
    EXPECT_EQ(aiRecords(), (QList{DiagnosticsStore::Code::success}));
}

TEST_F(ResponsesClientTest, RefusesBadInputBeforeSendingAnything) {
    // Four emoji of 4 bytes and three joiners of 3 bytes, 16 + 9 = 25, that together show as one
    // character.
    const QString family =
        QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");  // 25 bytes
    const QString modelMessage =
        QStringLiteral("모델 ID를 확인해 주세요. 영문·숫자와 점, 밑줄, 콜론, 하이픈을 사용할 수 있습니다.");
    const QString textMessage =
        QStringLiteral("선택한 내용이 비어 있거나 30,000자를 넘습니다. 범위를 나누어 요청해 주세요.");
    const QString instructionMessage = QStringLiteral("요청 내용이 비어 있거나 너무 깁니다.");
    struct Case {
        const char* name;
        QString text;
        QString instruction;
        QString model;
        QString message;  // empty: sent
    };
    // Text has two limits. Characters are counted as a reader sees them: 30,000 times "e" with a
    // combining accent is 60,000 code units and still passes. Bytes are counted in UTF-8: 8,001
    // families are far below 30,000 characters but make 8,001 × 25 = 200,025 bytes, over 200,000.
    // The instruction is limited by bytes alone. The last row breaks the text rule and the model
    // rule at once and shows that the model is checked first.
    const Case cases[] = {
        {"30,000 characters", QString(30'000, 'a'), "i", "m", {}},
        {"30,001 characters", QString(30'001, 'a'), "i", "m", textMessage},
        {"30,000 clusters of two code units", QStringLiteral("e\u0301").repeated(30'000), "i", "m", {}},
        {"over 200,000 bytes in few characters", family.repeated(8'001), "i", "m", textMessage},
        {"spaces and line breaks only", " \n\r\t ", "i", "m", textMessage},
        {"empty instruction", "t", " \n", "m", instructionMessage},
        {"instruction of 100,000 bytes", "t", QString(100'000, 'i'), "m", {}},
        {"instruction of 100,001 bytes", "t", QString(100'001, 'i'), "m", instructionMessage},
        {"128-character model", "t", "i", QString(128, 'm'), {}},
        {"129-character model", "t", "i", QString(129, 'm'), modelMessage},
        {"model with every allowed sign", "t", "i", "9a._:-Z", {}},
        {"model starting with a hyphen", "t", "i", "-m", modelMessage},
        {"model starting with a dot", "t", "i", ".m", modelMessage},
        {"model with a slash", "t", "i", "org/m", modelMessage},
        {"model with an inner space", "t", "i", "gpt 4", modelMessage},
        {"model with a non-ASCII letter", "t", "i", QStringLiteral("gpté"), modelMessage},
        {"model checked before the text", " ", "i", "", modelMessage},
    };
    for (const auto& c : cases) {
        // The transport is shared by all cases, so each one is judged by how far the request count
        // moves.
        const qsizetype before = scripted.requests.size();
        // An answer is queued only where a request is expected; a leftover one would be handed to
        // a later case.
        if (c.message.isEmpty())
            scripted.enqueue(HttpResponse{200, completedBody("ok"), false});
        const auto result = transform(scriptedClient(), c.text, c.instruction, c.model);
        if (c.message.isEmpty()) {
            EXPECT_EQ(messageOf(result), QStringLiteral("ok: ok")) << c.name;
            EXPECT_EQ(scripted.requests.size(), before + 1) << c.name;
        } else {
            EXPECT_EQ(messageOf(result), c.message) << c.name;
            // Refused input must not reach the transport at all.
            EXPECT_EQ(scripted.requests.size(), before) << c.name;
        }
    }
}

TEST_F(ResponsesClientTest, TurnsEveryStatusIntoItsMessage) {
    const auto generic = [](int status) {
        return QStringLiteral("AI 요청에 실패했습니다 (HTTP %1). 설정과 요청 내용을 확인해 주세요.")
            .arg(status);
    };
    const QString temporary =
        QStringLiteral("AI 서버에 일시적인 문제가 있습니다. 잠시 후 다시 요청해 주세요.");
    // The rows sit on the edges of the ranges: 500 and 599 are temporary while 499 and 600 are
    // not, and 428 and 430 beside 429 get the general message.
    const std::pair<int, QString> table[] = {
        {401, QStringLiteral("API 키가 유효하지 않습니다. AI 설정을 확인해 주세요.")},
        {403, QStringLiteral("이 계정에서 요청한 모델을 사용할 수 없습니다.")},
        {404, QStringLiteral("모델 ID나 계정의 모델 접근 권한을 확인해 주세요.")},
        {429, QStringLiteral("요청 한도 또는 결제 잔액을 확인해 주세요. 자동으로 재요청하지 않았습니다.")},
        {500, temporary},
        {503, temporary},
        {599, temporary},
        {400, generic(400)},
        {402, generic(402)},
        {405, generic(405)},
        {407, generic(407)},
        {428, generic(428)},
        {430, generic(430)},
        {499, generic(499)},
        {301, generic(301)},
        {302, generic(302)},
        {304, generic(304)},
        {600, generic(600)},
    };
    for (const auto& [status, message] : table) {
        LocalHttpServer fresh;
        // The body is a valid finished reply, so reading it despite the status would show up as a
        // success. The Location header gives a redirect somewhere to go.
        fresh.enqueue(LocalHttpServer::respond(status, completedBody("should not be read"),
                                               "Location: https://example.invalid/\r\n"));
        OpenAIResponsesClient client(
            kKey, OpenAIResponsesClient::defaultTransport(*t.services().environment, live, t.queue()),
            t.diagnostics(), t.queue(), QUrl(fresh.baseURL()));
        EXPECT_EQ(messageOf(transform(client)), message) << status;
        // Exactly one request shows that nothing was retried and that no redirect came back to
        // this server.
        EXPECT_EQ(fresh.requests().size(), 1) << status;
    }
    // Answers no socket can give: an interim status as the final one, and no HTTP response at all.
    scripted.enqueue(HttpResponse{101, {}, false});
    EXPECT_EQ(messageOf(transform(scriptedClient())), generic(101));
    // Without a status even a well-formed body is not used.
    scripted.enqueue(HttpResponse{std::nullopt, completedBody("x"), false});
    EXPECT_EQ(messageOf(transform(scriptedClient())), QStringLiteral("서버 응답을 확인하지 못했습니다."));

    const auto records = aiRecords();
    // One record for each request: one per table row and two for the scripted answers above.
    EXPECT_EQ(records.size(), std::size(table) + 2);
    EXPECT_EQ(records.count(DiagnosticsStore::Code::failure), records.size());
}

TEST_F(ResponsesClientTest, DecodesReplyBodiesStrictly) {
    const QString notCompleted =
        QStringLiteral("AI 응답이 끝까지 완료되지 않았습니다. 선택 범위를 줄여 다시 요청해 주세요.");
    const QString format = QStringLiteral("AI 응답 형식을 확인하지 못했습니다.");
    const QString refusal = QStringLiteral("AI가 이 요청에 대한 편집 결과를 제공하지 않았습니다.");
    const QString emptyOrLarge = QStringLiteral("AI 결과가 비어 있거나 너무 큽니다.");
    const QString tooLarge = QStringLiteral("서버 응답이 너무 커 검토를 중단했습니다.");
    // JSON allows white space after the document, so padding with spaces changes the size of a
    // reply and nothing else.
    const QByteArray padded = completedBody("fits");
    struct Case {
        const char* name;
        QByteArray body;
        QString expected;
    };
    // A text part without text adds nothing, not even a separator: "a", no text, "b" gives "a\nb".
    // A refusal in a message outweighs the text beside it, but one inside another item type is
    // ignored. Control characters go before the test for emptiness, so NUL, space, escape and line
    // feed leave only white space and count as empty. Dropping the escape character leaves the
    // rest of its sequence, here "[31m". Each lone surrogate half becomes one U+FFFD.
    const Case cases[] = {
        {"two parts joined by a line feed",
         R"({"status":"completed","output":[{"type":"message","content":[{"type":"output_text","text":"a"},)"
         R"({"type":"output_text"},{"type":"output_text","text":"b"}]}]})",
         "ok: a\nb"},
        {"other item types ignored, absent content is empty",
         R"({"status":"completed","extra":1,"output":[{"type":"reasoning","content":[{"type":"output_text","text":"x"},)"
         R"({"type":"refusal"}]},{"type":"message"},{"type":"message","content":[{"type":"output_text","text":" y "}]}]})",
         "ok:  y "},
        {"incomplete with text",
         R"({"status":"incomplete","output":[{"type":"message","content":[{"type":"output_text","text":"x"}]}]})",
         notCompleted},
        {"refusal part",
         R"({"status":"completed","output":[{"type":"message","content":[{"type":"output_text","text":"x"},)"
         R"({"type":"refusal"}]}]})",
         refusal},
        {"refusal value on a text part",
         R"({"status":"completed","output":[{"type":"message","content":[{"type":"output_text","text":"x","refusal":"no"}]}]})",
         refusal},
        {"control characters dropped, tab and line breaks kept",
         completedBody(QStringLiteral("a\u0000b\u001B[31mc\td\ne\rf\u0007\u001F")), "ok: ab[31mc\td\ne\rf"},
        {"only control characters and white space", completedBody(QStringLiteral("\u0000 \u001B\n")), emptyOrLarge},
        {"half a surrogate pair shown as it is written",
         R"({"status":"completed","output":[{"type":"message","content":[{"type":"output_text","text":"a\ud800b\udc00"}]}]})",
         QStringLiteral("ok: a\uFFFDb\uFFFD")},
        {"only white space", completedBody(" \n\t"), emptyOrLarge},
        {"no text part", R"({"status":"completed","output":[]})", emptyOrLarge},
        {"result over 200,000 bytes", completedBody(QString(200'001, 'r')), emptyOrLarge},
        {"malformed", R"({"status":"completed","output":[)", format},
        {"missing output", R"({"status":"completed"})", format},
        {"item without a type", R"({"status":"completed","output":[{"content":[]}]})", format},
        {"text of the wrong type",
         R"({"status":"completed","output":[{"type":"message","content":[{"type":"output_text","text":5}]}]})",
         format},
        {"body of exactly 1,000,000 bytes", padded + QByteArray(1'000'000 - padded.size(), ' '), "ok: fits"},
        {"body of 1,000,001 bytes", padded + QByteArray(1'000'001 - padded.size(), ' '), tooLarge},
    };
    for (const auto& c : cases) {
        // A new server for each case keeps an unread reply from reaching the next one.
        LocalHttpServer fresh;
        fresh.enqueue(LocalHttpServer::respond(200, c.body));
        OpenAIResponsesClient client(
            kKey, OpenAIResponsesClient::defaultTransport(*t.services().environment, live, t.queue()),
            t.diagnostics(), t.queue(), QUrl(fresh.baseURL()));
        EXPECT_EQ(messageOf(transform(client)), c.expected) << c.name;
    }
    // A compressed reply is measured as it inflates: one that inflates past the limit is too
    // large, whatever few bytes came over the wire.
    for (const qsizetype size : {qsizetype(1'000'000), qsizetype(1'000'001), qsizetype(16'000'000)}) {
        LocalHttpServer fresh;
        // `size` is the length after inflating. All three bodies hold the same valid reply, so
        // only the limit can tell them apart.
        fresh.enqueue(LocalHttpServer::respondGzipped(200, padded + QByteArray(size - padded.size(), ' ')));
        OpenAIResponsesClient client(
            kKey, OpenAIResponsesClient::defaultTransport(*t.services().environment, live, t.queue()),
            t.diagnostics(), t.queue(), QUrl(fresh.baseURL()));
        EXPECT_EQ(messageOf(transform(client)), size > 1'000'000 ? tooLarge : QStringLiteral("ok: fits")) << size;
    }
    // Given an oversized body directly, the decoder answers with the format message. The "too
    // large" message therefore comes from the handling of the response, not from decoding.
    EXPECT_EQ(OpenAIResponsesClient::completedText(padded + QByteArray(1'000'001 - padded.size(), ' '))
                  .error()
                  .description(),
              format);
}

TEST_F(ResponsesClientTest, NetworkOutcomesEndInOneMessageOrACancellation) {
    // A hang ends at the 120-second time-out, measured on the main queue.
    server.enqueue(LocalHttpServer::hang());
    std::optional<Result<QString>> result;
    // The client is a temporary that is gone at the end of this statement, so a request in flight
    // must not depend on the object that started it.
    liveClient().transform("t", "i", "m", {}, [&](Result<QString> r) { result = std::move(r); });
    ASSERT_TRUE(test::pumpUntil(t.queue(), [&] { return !server.requests().isEmpty(); }));
    // Half a second short of the limit: 119.5 + 0.5 = 120.
    t.queue().advance(119.5);
    // Lets socket events and queued work run, so that a time-out firing too soon would be seen by
    // the next check.
    QCoreApplication::processEvents();
    t.queue().runPending();
    EXPECT_FALSE(result.has_value());
    t.queue().advance(0.5);
    ASSERT_TRUE(test::pumpUntil(t.queue(), [&] { return result.has_value(); }));
    EXPECT_EQ(messageOf(*result),
              QStringLiteral(
                  "응답 시간이 초과되었습니다. 결과가 적용되지 않았습니다. 잠시 후 다시 요청해 주세요."));

    LocalHttpServer dropping;
    dropping.enqueue(LocalHttpServer::drop());
    OpenAIResponsesClient client(
        kKey, OpenAIResponsesClient::defaultTransport(*t.services().environment, live, t.queue()),
        t.diagnostics(), t.queue(), QUrl(dropping.baseURL()));
    EXPECT_EQ(messageOf(transform(client)),
              QStringLiteral("네트워크 연결을 확인해 주세요. 결과가 적용되지 않았습니다."));
    // A dropped connection is reported and not tried again.
    EXPECT_EQ(dropping.requests().size(), 1);

    LocalHttpServer hanging;
    hanging.enqueue(LocalHttpServer::hang());
    // Takes over the transport of the client above; only the address differs.
    OpenAIResponsesClient hangingClient(kKey, client.transport, t.diagnostics(), t.queue(),
                                        QUrl(hanging.baseURL()));
    CancellationToken token;
    std::optional<Result<QString>> cancelled;
    hangingClient.transform("t", "i", "m", token, [&](Result<QString> r) { cancelled = std::move(r); });
    // Cancelling before the request has arrived would test the same path as the token cancelled
    // early below.
    ASSERT_TRUE(test::pumpUntil(t.queue(), [&] { return !hanging.requests().isEmpty(); }));
    token.cancel();
    ASSERT_TRUE(test::pumpUntil(t.queue(), [&] { return cancelled.has_value(); }));
    EXPECT_EQ(messageOf(*cancelled), QStringLiteral("cancelled"));

    CancellationToken early;
    // Cancelled before the call: nothing is sent, yet the completion still comes, as a
    // cancellation.
    early.cancel();
    EXPECT_EQ(messageOf(transform(scriptedClient(), "t", "i", "m", early)), QStringLiteral("cancelled"));
    EXPECT_TRUE(scripted.requests.isEmpty());

    // A reply that arrives after cancellation is dropped, and the request counts as cancelled.
    CancellationToken late;
    // Queued only after the early case, whose check needs a transport without requests.
    scripted.enqueue(HttpResponse{200, completedBody("late"), false});
    const auto lateResult = run([&](auto done) {
        scriptedClient().transform("t", "i", "m", late, done);
        // The scripted answer comes through the queue, which has not run yet, so the cancellation
        // falls between sending and reply.
        late.cancel();
    });
    EXPECT_EQ(messageOf(lateResult), QStringLiteral("cancelled"));

    using C = DiagnosticsStore::Code;
    // In order: the time-out, the dropped connection, then the cancellations in flight, before
    // sending and ahead of the reply. The one before sending is recorded too, although no request
    // went out.
    EXPECT_EQ(aiRecords(), (QList{C::failure, C::failure, C::cancelled, C::cancelled, C::cancelled}));
}

TEST_F(ResponsesClientTest, ConnectionTestAsksForTheModelAndChecksTheAnsweredId) {
    // The replies are used up in order, one for each check below.
    server.enqueue(LocalHttpServer::respond(200, R"({"id":"gpt-x","object":"model"})"));
    server.enqueue(LocalHttpServer::respond(200, R"({"id":"gpt-y"})"));
    server.enqueue(LocalHttpServer::respond(200, R"(["gpt-x"])"));
    const auto client = liveClient();
    // The ID carries white space on purpose. It has to be trimmed before it goes into the request
    // path and before it is compared with the answer.
    const auto check = [&] { return run([&](auto done) { client.testConnection(" gpt-x\n", {}, done); }); };

    EXPECT_EQ(messageOf(check()), QStringLiteral("ok: gpt-x"));
    // Status 200 is not enough: the reply names gpt-y where gpt-x was asked for.
    EXPECT_EQ(messageOf(check()), QStringLiteral("모델 접근 권한을 확인하지 못했습니다."));
    // Valid JSON, but an array has no id to compare.
    EXPECT_EQ(messageOf(check()), QStringLiteral("모델 접근 권한을 확인하지 못했습니다."));
    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.requests().first().method, "GET");
    EXPECT_EQ(server.requests().first().path, "/v1/models/gpt-x");
    EXPECT_TRUE(server.requests().first().headers.value("authorization") == "Bearer " + kKey.toUtf8());

    scripted.enqueue(HttpResponse{200, R"({"id":"m"})", false});
    EXPECT_EQ(messageOf(run([&](auto done) { scriptedClient().testConnection("m", {}, done); })), "ok: m");
    scripted.enqueue(HttpResponse{200, completedBody("x"), false});
    EXPECT_EQ(messageOf(transform(scriptedClient())), "ok: x");
    ASSERT_EQ(scripted.requests.size(), 2);
    // The connection test gives up after 20 seconds, while an edit may take 120.
    EXPECT_EQ(scripted.requests[0].timeoutSeconds, 20);
    EXPECT_EQ(scripted.requests[1].timeoutSeconds, 120);
    // The same limit that the padded bodies probe from both sides in the decoding test.
    EXPECT_EQ(scripted.requests[1].maxResponseBytes, 1'000'000);
}

TEST_F(ResponsesClientTest, TestModeRefusesWithoutNetworkAndRecordsTheFailure) {
    auto context = ProcessContext::fixed({{QStringLiteral("VELLUMARK_TESTING"), QStringLiteral("1")}},
                                         {"vellumark"}, t.root() + "/tmp");
    AppEnvironment testing(context, &t.queue());
    // Uses the real transport and a reachable server, so a request that slipped through would turn
    // up there.
    OpenAIResponsesClient client(kKey, OpenAIResponsesClient::defaultTransport(testing, live, t.queue()),
                                 t.diagnostics(), t.queue(), QUrl(server.baseURL()));
    const QString refusal = QStringLiteral("테스트에서는 실제 AI 서버에 요청하지 않습니다.");
    EXPECT_EQ(messageOf(transform(client)), refusal);
    EXPECT_EQ(messageOf(run([&](auto done) { client.testConnection("m", {}, done); })), refusal);
    // The input check runs ahead of the transport, so a bad model gets its own message even in
    // test mode.
    EXPECT_EQ(
        messageOf(transform(client, "t", "i", "bad model")),
        QStringLiteral("모델 ID를 확인해 주세요. 영문·숫자와 점, 밑줄, 콜론, 하이픈을 사용할 수 있습니다."));
    // Gives a stray connection the chance to arrive before the server is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
    // Three calls but two records: a refusal by the transport counts as a failure, while input
    // turned away beforehand leaves no record.
    EXPECT_EQ(aiRecords(), (QList{DiagnosticsStore::Code::failure, DiagnosticsStore::Code::failure}));
}

}  // namespace
}  // namespace vm
