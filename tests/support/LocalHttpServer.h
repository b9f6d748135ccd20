#pragma once

// A small HTTP/1.1 server for tests: it listens on 127.0.0.1 only, records every request it
// is sent and plays scripted answers in order. It lives on the test's thread, is driven by
// the event loop, and closes everything when it goes away.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "platform/core/MainQueue.h"

namespace vm::test {

class LocalHttpServer {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
    };
    struct Answer {
        enum class Kind { respond, hang, drop };
        Kind kind = Kind::respond;
        QByteArray bytes;
    };

    // A complete response: status line, Content-Length, "Connection: close", then the body.
    static Answer respond(int status, const QByteArray& body, const QByteArray& extraHeaders = {}) {
        QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
        bytes += "Content-Type: application/json\r\nConnection: close\r\n";
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        bytes += extraHeaders;
        bytes += "\r\n" + body;
        return {Answer::Kind::respond, bytes};
    }
    // A complete response whose body is sent gzip-compressed, as "Content-Encoding: gzip".
    static Answer respondGzipped(int status, const QByteArray& body) {
        return respond(status, gzip(body), "Content-Encoding: gzip\r\n");
    }
    // Sends these bytes as they are, then closes the connection.
    static Answer raw(const QByteArray& bytes) { return {Answer::Kind::respond, bytes}; }
    // Reads the request and never answers.
    static Answer hang() { return {Answer::Kind::hang, {}}; }
    // Reads the request and closes the connection without a word.
    static Answer drop() { return {Answer::Kind::drop, {}}; }

    LocalHttpServer() : m_server(std::make_unique<QTcpServer>()) {
        m_server->listen(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(),
                         [this] { acceptPending(); });
    }
    ~LocalHttpServer() {
        for (const auto& socket : m_sockets)
            if (socket)
                socket->abort();
        m_server->close();
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool isListening() const { return m_server->isListening(); }
    quint16 port() const { return m_server->serverPort(); }
    QString baseURL() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    void enqueue(Answer answer) { m_answers.push_back(std::move(answer)); }
    const QList<Request>& requests() const { return m_requests; }

private:
    // The gzip member of some bytes: its header, the raw deflate stream that qCompress wraps
    // (after its 4-byte length and 2-byte zlib header, before the 4-byte checksum), then the
    // CRC-32 and the length, both little-endian.
    static QByteArray gzip(const QByteArray& bytes) {
        const QByteArray zlib = qCompress(bytes, 9);
        QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
        out += zlib.mid(6, zlib.size() - 6 - 4);
        quint32 crc = 0xFFFFFFFFu;
        for (const char byte : bytes) {
            crc ^= quint8(byte);
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc = ~crc;
        for (const quint32 word : {crc, quint32(bytes.size())})
            for (int shift = 0; shift < 32; shift += 8) out += char((word >> shift) & 0xFF);
        return out;
    }

    void acceptPending() {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            m_sockets.append(socket);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                if (auto request = takeRequest(*buffer))
                    answer(socket, std::move(*request));
            });
        }
    }

    // One whole request off the front of the buffer, once its headers and body have arrived.
    static std::optional<Request> takeRequest(QByteArray& buffer) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return std::nullopt;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        request.method = start.value(0);
        request.path = start.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return std::nullopt;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        return request;
    }

    void answer(QTcpSocket* socket, Request request) {
        m_requests.append(std::move(request));
        Answer next = Answer{Answer::Kind::drop, {}};
        if (!m_answers.empty()) {
            next = std::move(m_answers.front());
            m_answers.pop_front();
        }
        switch (next.kind) {
            case Answer::Kind::respond:
                socket->write(next.bytes);
                socket->disconnectFromHost();
                break;
            case Answer::Kind::hang:
                break;
            case Answer::Kind::drop:
                socket->abort();
                break;
        }
    }

    std::unique_ptr<QTcpServer> m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
    std::deque<Answer> m_answers;
    QList<Request> m_requests;
};

// Runs the event loop and the manual queue's due tasks until `done` holds. The guard timer
// only bounds a test that would otherwise hang; no outcome depends on it.
inline bool pumpUntil(ManualMainQueue& queue, const std::function<bool()>& done,
                      int guardMilliseconds = 10000) {
    bool expired = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&expired] { expired = true; });
    guard.start(guardMilliseconds);
    for (int turns = 0; turns < 1'000'000 && !expired; ++turns) {
        queue.runPending();
        if (done())
            return true;
        if (queue.nextDueTime() >= 0 && queue.nextDueTime() <= queue.now())
            continue;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return done();
}

// Like pumpUntil, for work that waits both on local I/O and on the queue's delays: between turns
// of the event loop virtual time moves on in small steps, up to `seconds` in all. Nothing waits
// on the wall clock.
inline bool pumpAdvancing(ManualMainQueue& queue, const std::function<bool()>& done, double seconds,
                          double step = 0.02) {
    const double limit = queue.now() + seconds;
    for (;;) {
        // A few turns, so that a request and its answer cross before time moves on.
        for (int turn = 0; turn < 8; ++turn) {
            QCoreApplication::processEvents();
            queue.runPending();
        }
        if (done())
            return true;
        if (queue.now() >= limit)
            return false;
        queue.advance(step);
    }
}

}  // namespace vm::test
