/*
 * Runs the Qt transport against small HTTP servers inside the test process, with a main queue
 * whose clock the tests move by hand. A test queues the server's replies, sends a request, then
 * pumps the queue until the completion has stored a result. Replies that arrive whole count as
 * results whatever their status, while timeouts, cancellation, dropped connections and refused
 * requests come back as an HttpTransportError code. Servers also record what they received, which
 * is how the tests show that something was not sent.
 */
#include <gtest/gtest.h>

#include "platform/core/MainQueue.h"
#include "platform/desktop/HttpTransport.h"
#include "tests/support/LocalHttpServer.h"

namespace vm {
namespace {

using test::LocalHttpServer;

class HttpTransportTest : public ::testing::Test {
protected:
    HttpRequest requestTo(const QString& path, double timeout = 30) {
        HttpRequest request;
        request.url = QUrl(server.baseURL() + path);
        request.method = "POST";
        request.headers = {{"Content-Type", "application/json"}, {"X-Check", "yes"}};
        request.body = R"({"a":1})";
        request.timeoutSeconds = timeout;
        return request;
    }
    // Sends and waits for the completion; `whileInFlight` runs once the server has the request.
    Result<HttpResponse> exchange(const HttpRequest& request, CancellationToken token = {},
                                  const std::function<void()>& whileInFlight = {}) {
        std::optional<Result<HttpResponse>> result;
        transport.send(request, token, [&](Result<HttpResponse> r) { result = std::move(r); });
        // The completion must not run inside send: callers may rely on send returning first, even
        // for a request that fails at once.
        EXPECT_FALSE(result.has_value()) << "completed before send returned";
        if (whileInFlight) {
            EXPECT_TRUE(test::pumpUntil(queue, [&] { return !server.requests().isEmpty(); }));
            whileInFlight();
        }
        EXPECT_TRUE(test::pumpUntil(queue, [&] { return result.has_value(); }));
        return result.value_or(std::unexpected(Error(HttpTransportError(HttpTransportError::Code::network))));
    }
    // Gives nothing both for a success and for an error of another type, so comparing it with a
    // code fails in either case.
    static std::optional<HttpTransportError::Code> failureCode(const Result<HttpResponse>& result) {
        if (result)
            return std::nullopt;
        const auto* error = result.error().as<HttpTransportError>();
        return error ? std::optional(error->code) : std::nullopt;
    }

    // Declared before the transport because the transport is constructed with it. Members are
    // destroyed in reverse, so the queue also outlives the transport.
    ManualMainQueue queue;
    QtHttpTransport transport{queue};
    LocalHttpServer server;
};

TEST_F(HttpTransportTest, SendsTheRequestAndReturnsStatusAndBodyForEveryStatus) {
    server.enqueue(LocalHttpServer::respond(200, "ok-body"));
    server.enqueue(LocalHttpServer::respond(404, "missing"));
    server.enqueue(LocalHttpServer::respond(503, "down"));

    auto ok = exchange(requestTo("/v1/thing"));
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->statusCode, 200);
    EXPECT_EQ(ok->body, "ok-body");
    EXPECT_FALSE(ok->bodyExceededLimit);
    ASSERT_EQ(server.requests().size(), 1);
    const auto& seen = server.requests().first();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/v1/thing");
    EXPECT_EQ(seen.headers.value("content-type"), "application/json");
    EXPECT_EQ(seen.headers.value("x-check"), "yes");
    EXPECT_EQ(seen.body, R"({"a":1})");

    // Error statuses are still results: the caller gets the status to judge, not a failure.
    for (int status : {404, 503}) {
        auto answer = exchange(requestTo("/v1/thing"));
        ASSERT_TRUE(answer.has_value()) << status;
        EXPECT_EQ(answer->statusCode, status);
    }
}

TEST_F(HttpTransportTest, NeverFollowsARedirect) {
    // The redirect's target is a real server, so a followed redirect would show up in its request
    // list instead of failing to connect unnoticed.
    LocalHttpServer elsewhere;
    server.enqueue(
        LocalHttpServer::respond(302, {}, "Location: " + elsewhere.baseURL().toUtf8() + "/steal\r\n"));
    auto request = requestTo("/v1/thing");
    request.headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer secret")));

    auto answer = exchange(request);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->statusCode, 302);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(HttpTransportTest, CutsTheBodyOffPastTheLimitWhileItStreams) {
    struct Case {
        const char* name;
        qsizetype size;
        bool chunked;  // without a Content-Length, only the streamed count can catch it
        bool exceeded;
        bool gzipped = false;  // the limit holds for the inflated body, not the bytes sent
    };
    // Sizes sit on both sides of the 1000-byte limit set below: 1000 must pass whole and 1001 must
    // be flagged, for each way of sending the body.
    const Case cases[] = {
        {"at the limit", 1000, false, false},
        {"one byte over", 1001, false, true},
        {"at the limit, chunked", 1000, true, false},
        {"one byte over, chunked", 1001, true, true},
        {"gzip inflating to the limit", 1000, false, false, true},
        {"gzip inflating one byte over", 1001, false, true, true},
        {"gzip inflating far past the limit", 2'000'000, false, true, true},
        {"gzip inflating past the size where Qt would refuse it", 16'000'000, false, true, true},
    };
    for (const auto& c : cases) {
        // A new server for each case, so that no reply or recorded request carries over from the
        // one before.
        LocalHttpServer fresh;
        const QByteArray body(c.size, 'x');
        if (c.gzipped) {
            fresh.enqueue(LocalHttpServer::respondGzipped(200, body));
        } else if (c.chunked) {
            QByteArray bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
            // Cuts the body into chunks of up to 300 bytes, each headed by its size in
            // hexadecimal. For 1001 bytes that is three chunks headed 12c and a last one of 101
            // bytes headed 65.
            for (qsizetype at = 0; at < body.size(); at += 300) {
                const QByteArray piece = body.mid(at, 300);
                bytes += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            }
            // The chunk of size zero marks the end of the body; without it the reply would count
            // as cut short.
            bytes += "0\r\n\r\n";
            fresh.enqueue(LocalHttpServer::raw(bytes));
        } else {
            fresh.enqueue(LocalHttpServer::respond(200, body));
        }
        HttpRequest request;
        request.url = QUrl(fresh.baseURL() + "/big");
        request.maxResponseBytes = 1000;
        std::optional<Result<HttpResponse>> result;
        transport.send(request, {}, [&](Result<HttpResponse> r) { result = std::move(r); });
        ASSERT_TRUE(test::pumpUntil(queue, [&] { return result.has_value(); })) << c.name;
        ASSERT_TRUE(result->has_value()) << c.name;
        EXPECT_EQ((*result)->statusCode, 200) << c.name;
        // Going over the limit is not a failure: the result keeps status 200, sets the flag and
        // holds at most 1000 bytes. Which bytes remain is checked only when the body fits.
        EXPECT_EQ((*result)->bodyExceededLimit, c.exceeded) << c.name;
        EXPECT_LE((*result)->body.size(), 1000) << c.name;
        if (!c.exceeded) {
            EXPECT_EQ((*result)->body, body) << c.name;
        }
    }
}

TEST_F(HttpTransportTest, InflatesCompressedRepliesAndRefusesDamagedOnes) {
    const QByteArray body = QByteArray("{\"a\":\"가나다\"}").repeated(50);
    const QByteArray zlib = qCompress(body).mid(4);  // qCompress puts the length first
    QByteArray truncated = zlib;
    // Takes off the four-byte checksum and the end of the compressed data before it, so the stream
    // never reaches its end.
    truncated.chop(10);
    const struct {
        const char* name;
        int status;
        QByteArray encoding;
        QByteArray sent;
        // A damaged body fails a 200, but a 404 keeps its status and yields an empty body, since
        // the status alone still tells the caller something.
        std::optional<QByteArray> received;  // nothing: a network failure
    } cases[] = {
        {"deflate", 200, "deflate", zlib, body},
        {"damaged gzip", 200, "gzip", QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xffnot deflate", 21),
         std::nullopt},
        {"cut short", 200, "deflate", truncated, std::nullopt},
        {"an encoding not offered", 200, "br", body, std::nullopt},
        {"damaged, but not a success", 404, "gzip", "not gzip", QByteArray()},
    };
    for (const auto& c : cases) {
        LocalHttpServer fresh;
        fresh.enqueue(LocalHttpServer::respond(c.status, c.sent, "Content-Encoding: " + c.encoding + "\r\n"));
        HttpRequest request;
        request.url = QUrl(fresh.baseURL() + "/packed");
        std::optional<Result<HttpResponse>> result;
        transport.send(request, {}, [&](Result<HttpResponse> r) { result = std::move(r); });
        ASSERT_TRUE(test::pumpUntil(queue, [&] { return result.has_value(); })) << c.name;
        // Qt undoes compression itself only while the caller leaves this header alone. The exact
        // value also explains the "br" case: that encoding was never offered, so a reply using it
        // is a failure.
        EXPECT_EQ(fresh.requests().value(0).headers.value("accept-encoding"), "gzip, deflate") << c.name;
        if (!c.received) {
            EXPECT_EQ(failureCode(*result), HttpTransportError::Code::network) << c.name;
            continue;
        }
        ASSERT_TRUE(result->has_value()) << c.name;
        EXPECT_EQ((*result)->statusCode, c.status) << c.name;
        EXPECT_EQ((*result)->body, *c.received) << c.name;
    }
}

TEST_F(HttpTransportTest, TimesOutOnTheMainQueueClock) {
    server.enqueue(LocalHttpServer::hang());
    std::optional<Result<HttpResponse>> result;
    transport.send(requestTo("/slow", 20), {}, [&](Result<HttpResponse> r) { result = std::move(r); });
    // The request must have reached the server before the clock moves, so that the timeout is
    // tested on an exchange in flight.
    ASSERT_TRUE(test::pumpUntil(queue, [&] { return !server.requests().isEmpty(); }));

    queue.advance(19.9);
    // Gives a completion that came too early the chance to arrive; without these two turns the
    // check below could pass merely because nothing had run.
    QCoreApplication::processEvents();
    queue.runPending();
    EXPECT_FALSE(result.has_value());

    // Brings the total to 20 seconds, the request's own timeout, without the test really waiting.
    queue.advance(0.1);
    ASSERT_TRUE(test::pumpUntil(queue, [&] { return result.has_value(); }));
    EXPECT_EQ(failureCode(*result), HttpTransportError::Code::timedOut);
}

TEST_F(HttpTransportTest, CancellingInFlightEndsAsCancelled) {
    server.enqueue(LocalHttpServer::hang());
    CancellationToken token;
    // The cancel runs only after the server has the request. The token was passed by value, so its
    // copies must share one state.
    auto result = exchange(requestTo("/slow"), token, [&] { token.cancel(); });
    EXPECT_EQ(failureCode(result), HttpTransportError::Code::cancelled);
}

TEST_F(HttpTransportTest, ADroppedConnectionIsANetworkFailureAndIsNotSentAgain) {
    server.enqueue(LocalHttpServer::drop());
    // A silent resend would receive this reply and turn the failure into a success.
    server.enqueue(LocalHttpServer::respond(200, "second try"));
    auto result = exchange(requestTo("/v1/responses"));
    EXPECT_EQ(failureCode(result), HttpTransportError::Code::network);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(HttpTransportTest, RefusesUnsafeRequestsWithoutConnecting) {
    struct Case {
        const char* name;
        QString url;
        QByteArray headerValue;
    };
    // Where possible a case points at the live server, so a connection made in spite of the
    // refusal could be seen there. Plain HTTP is refused even for the name localhost, while a
    // literal loopback address passes, as the last check shows.
    const Case cases[] = {
        {"plain HTTP to a remote host", QStringLiteral("http://192.0.2.1/v1/responses"), "x"},
        {"plain HTTP to a name", QStringLiteral("http://localhost:%1/x").arg(server.port()), "x"},
        {"another scheme", QStringLiteral("ftp://127.0.0.1/x"), "x"},
        {"user info in the URL", QStringLiteral("https://user:pw@example.com/x"), "x"},
        {"a header value with a line break", server.baseURL() + "/x", "a\r\nX-Injected: 1"},
    };
    for (const auto& c : cases) {
        HttpRequest request;
        request.url = QUrl(c.url);
        request.headers = {{"X-Value", c.headerValue}};
        std::optional<Result<HttpResponse>> result;
        transport.send(request, {}, [&](Result<HttpResponse> r) { result = std::move(r); });
        EXPECT_FALSE(result.has_value()) << c.name;
        // One run of the queue must be enough: a refusal waits for no network event, yet still
        // arrives after send has returned.
        queue.runPending();
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_EQ(failureCode(*result), HttpTransportError::Code::refused) << c.name;
    }
    // Lets a connection opened by mistake reach the server before its request list is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(QtHttpTransport::isAllowedURL(QUrl("https://api.openai.com/v1/responses")));
    EXPECT_TRUE(QtHttpTransport::isAllowedURL(QUrl("http://[::1]:8080/v1")));
}

}  // namespace
}  // namespace vm
