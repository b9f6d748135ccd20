/*
 * Supplies the sermon tests with resource JSON, with loaders to feed a data service, and with
 * loops that wait for asynchronous results. The JSON builders nest, from book to bible to the
 * three-book Bible, and jsonBytes turns the outcome into file contents. MemoryResources answers a
 * load at once, while GatedLoader blocks it until the test releases it; both hand out loaders that
 * point back to their owner, which must outlive every load. The waiting loops process Qt events on
 * the calling thread and return only when their condition holds.
 */
#pragma once

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSemaphore>
#include <atomic>
#include <functional>

#include "Vellumark/sermon/SermonDataService.h"
#include "platform/core/MainQueue.h"
#include "tests/support/QtPrinters.h"

namespace vm::test {

inline QByteArray jsonBytes(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// verseCount is written as given and not derived from the chapters, so a caller can state a count
// that disagrees with them.
inline QJsonObject book(const QString& name, const QString& shortName, const QJsonObject& chapters,
                        qint64 verseCount = 0) {
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("short"), shortName},
                       {QStringLiteral("chapters"), chapters},
                       {QStringLiteral("verseCount"), verseCount}};
}

inline QJsonObject bible(const QString& translation, const QJsonArray& books, qint64 verseCount = 0) {
    return QJsonObject{{QStringLiteral("version"), 1},
                       {QStringLiteral("translation"), translation},
                       {QStringLiteral("verseCount"), verseCount},
                       {QStringLiteral("books"), books}};
}

// A three-book Bible with the kinds of gap real files have: 창세기 1:3 has no record, 2:1 is
// stored under the key "01", 시편 23:2 is blank, 시편 has chapters whose keys are not numbers,
// and 마태복음 5 has a merged span 3-4 whose verse 4 has no record of its own.
inline QJsonObject threeBookBibleJson(const QString& translation = QStringLiteral("개역한글")) {
    // The count of 5 is the number of stored records: three in chapter 1, where verse 3 is absent,
    // and two in chapter 2.
    QJsonObject genesis =
        book(QStringLiteral("창세기"), QStringLiteral("창"),
             QJsonObject{
                 {QStringLiteral("1"),
                  QJsonObject{{QStringLiteral("1"), QStringLiteral("태초에 하나님이")},
                              {QStringLiteral("2"), QStringLiteral("땅이 혼돈하고")},
                              {QStringLiteral("4"), QStringLiteral("빛이 하나님이 보시기에")}}},
                 {QStringLiteral("2"), QJsonObject{{QStringLiteral("01"), QStringLiteral("천지와 만물이")},
                                                   {QStringLiteral("2"), QStringLiteral("하나님의 일이")}}}},
             5);
    // The aliases repeat the name itself and add a spaced form, so code that gathers a book's
    // names meets a duplicate here.
    genesis.insert(QStringLiteral("aliases"),
                   QJsonArray{QStringLiteral("창세기"), QStringLiteral("창 세 기")});
    // Chapter "서문" has a numeric verse key under a key that is not a number, and chapter "24" is
    // the reverse. The count of 3 covers chapter 23 alone, its blank verse included.
    QJsonObject psalms =
        book(QStringLiteral("시편"), QStringLiteral("시"),
             QJsonObject{{QStringLiteral("23"),
                          QJsonObject{{QStringLiteral("1"), QStringLiteral("여호와는 나의 목자시니")},
                                      {QStringLiteral("2"), QStringLiteral("  \n")},
                                      {QStringLiteral("3"), QStringLiteral("내 영혼을 소생시키시고")}}},
                         {QStringLiteral("서문"), QJsonObject{{QStringLiteral("5"), QStringLiteral("x")}}},
                         {QStringLiteral("24"), QJsonObject{{QStringLiteral("가"), QStringLiteral("y")}}}},
             3);
    QJsonObject matthew =
        book(QStringLiteral("마태복음"), QStringLiteral("마"),
             QJsonObject{{QStringLiteral("5"),
                          QJsonObject{{QStringLiteral("1"), QStringLiteral("예수께서 무리를 보시고")},
                                      {QStringLiteral("2"), QStringLiteral("입을 열어 가르쳐")},
                                      {QStringLiteral("3"), QStringLiteral("심령이 가난한 자는 복이 있나니")},
                                      {QStringLiteral("5"), QStringLiteral("온유한 자는 복이 있나니")}}}},
             4);
    // Verse 4 is covered by the span but has no record, so the book's count of 4 stands for verses
    // 1, 2, 3 and 5.
    matthew.insert(QStringLiteral("verseSpans"), QJsonArray{QJsonObject{{QStringLiteral("chapter"), 5},
                                                                        {QStringLiteral("startVerse"), 3},
                                                                        {QStringLiteral("endVerse"), 4}}});
    // 12 is the sum of the three book counts, 5 + 3 + 4.
    return bible(translation, QJsonArray{genesis, psalms, matthew}, 12);
}

// Hymns "찬송 n" without lyrics, and readings "교독 n" without lines, of these numbers.
inline QByteArray hymnsJson(const QList<qint64>& numbers) {
    // Order and duplicates are kept as passed. An empty list still writes the "hymns" key with an
    // empty array, and {1} gives one hymn titled "찬송 1".
    QJsonArray hymns;
    for (qint64 n : numbers) {
        hymns.append(QJsonObject{{QStringLiteral("number"), n},
                                 {QStringLiteral("title"), QStringLiteral("찬송 %1").arg(n)},
                                 {QStringLiteral("lyrics"), QString()}});
    }
    return jsonBytes(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("hymns"), hymns}});
}

inline QByteArray readingsJson(const QList<qint64>& numbers) {
    QJsonArray readings;
    for (qint64 n : numbers) {
        readings.append(QJsonObject{{QStringLiteral("number"), n},
                                    {QStringLiteral("title"), QStringLiteral("교독 %1").arg(n)},
                                    {QStringLiteral("lines"), QJsonArray{}}});
    }
    return jsonBytes(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("readings"), readings}});
}

// Decodes the object directly, without going through bytes. A failure is recorded but does not
// stop the test, and an empty library comes back, so check the number of books before indexing
// into it.
inline BibleLibrary decodedLibrary(const QJsonObject& object) {
    auto library = BibleLibrary::fromJson(object);
    EXPECT_TRUE(library.has_value()) << (library ? "" : library.error().description().toStdString());
    return library ? *library : BibleLibrary{};
}

// Serves resource files from memory, counting reads per name; callable from any thread.
class MemoryResources {
public:
    void put(const QString& name, const QByteArray& bytes) {
        QMutexLocker lock(&m_mutex);
        m_files.insert(name, bytes);
    }
    // Leaves the read count untouched, so reads before and after a removal add up.
    void remove(const QString& name) {
        QMutexLocker lock(&m_mutex);
        m_files.remove(name);
    }
    // A name that was never asked for gives 0, and asking does not create an entry.
    int reads(const QString& name) const {
        QMutexLocker lock(&m_mutex);
        return m_reads.value(name);
    }
    ResourceDataLoader loader() {
        return [this](const QString& name) -> Result<QByteArray> {
            QMutexLocker lock(&m_mutex);
            // Counted before the lookup, so a read of a missing file counts too. Tests rely on
            // this to tell a remembered failure, where the count stays at 1, from a second
            // attempt.
            ++m_reads[name];
            const auto found = m_files.constFind(name);
            if (found == m_files.constEnd())
                return std::unexpected(
                    sermonLookupError(name + QStringLiteral(".json 자료 파일을 앱에서 찾지 못했습니다.")));
            // The bytes are copied into the result while the lock is still held, so a put from
            // another thread cannot interfere.
            return *found;
        };
    }

private:
    // Mutable so that the const reads() can lock it as well.
    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_files;
    QHash<QString, int> m_reads;
};

// A loader that holds each call until the test lets it go.
struct GatedLoader {
    // Gains one permit per call that has arrived; a test acquires it to know that a load is now
    // being held.
    QSemaphore entered;
    // One permit lets one held call go, and not necessarily the one that arrived first.
    QSemaphore release;
    QList<QByteArray> answers;  // by call, in the order calls arrive
    // Atomic because loads may enter from several threads at once, and each needs its own number.
    std::atomic_int calls = 0;

    ResourceDataLoader loader() {
        return [this](const QString&) -> Result<QByteArray> {
            // The number is taken before entered is signalled, so once the test has seen a call
            // arrive, which answer it will get is settled.
            const int call = calls++;
            entered.release();
            release.acquire();
            // A call beyond the end of the list gets empty bytes. The list is read without a lock,
            // so fill it before any load starts.
            return answers.value(call);
        };
    }
};

// Runs the Qt event loop until `done`; background results arrive as posted events.
inline void pumpUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Runs the manual main queue, where cached outcomes arrive, and the Qt event loop, where
// background loads arrive, until `done`.
inline void settleUntil(ManualMainQueue& queue, const std::function<bool()>& done) {
    while (true) {
        // The queue is drained and the condition checked before waiting. Work on the manual queue
        // need not wake the Qt loop, so waiting first could block although the result was already
        // there.
        queue.runUntilIdle();
        if (done()) return;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace vm::test
