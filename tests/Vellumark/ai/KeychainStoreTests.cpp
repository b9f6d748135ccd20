/*
 * Exercises loading, saving, deleting and migrating the API key against an in-memory keychain that
 * answers through the test's main queue. The key sits under one account in two services, a current
 * and a legacy one: loading prefers the current item, while saving and migration finish by
 * removing the legacy one. The fixture turns each asynchronous call into a waiting one and renders
 * its result as text, so tables can compare plain strings. Failures are injected through the
 * keychain's intercept hook, which answers chosen calls with a status. Stored items outlast a
 * call, so table loops start each case from a reset or new keychain.
 */
#include <gtest/gtest.h>

#include "Vellumark/ai/KeychainStore.h"
#include "tests/support/TestServices.h"

namespace vm {
namespace {

using Op = Keychain::Operation;
namespace K = KeychainStore;

const QString kLegacy = QStringLiteral("Harrowleaf.OpenAI");
// 0xC3 opens a two-byte sequence and needs a continuation byte from 0x80 to 0xBF next. 0x28 is an
// ordinary "(", so decoding as UTF-8 fails.
const QByteArray kBadUtf8("\xC3\x28", 2);

// Folds success and failure into one string, so a single table column can expect either.
QString describe(const VoidResult& r) {
    return r ? QStringLiteral("ok") : r.error().description();
}
// Keeps three outcomes apart: "false" is a successful run with nothing to hand over, not a
// failure.
QString describe(const Result<bool>& r) {
    return r ? (*r ? QStringLiteral("true") : QStringLiteral("false")) : r.error().description();
}

// Answers calls of one operation on one service with a status.
std::function<std::optional<qint32>(Op, const KeychainDictionary&)> fail(Op op, const QString& service,
                                                                         qint32 status) {
    // Captures by value, because the keychain calls this long after the arguments of fail() are
    // gone.
    return [=](Op o, const KeychainDictionary& d) -> std::optional<qint32> {
        if (o == op && d.service == service)
            return status;
        // No status means the keychain carries out the call itself.
        return std::nullopt;
    };
}

class KeychainStoreTest : public ::testing::Test {
protected:
    KeychainAccess access() { return KeychainAccess::live(*t.services().environment, keychain); }
    // Looks at the stored item directly. Asking K::load instead would hide a missing current item
    // behind its fallback to the legacy one.
    std::optional<QByteArray> current() const { return keychain.item(K::kService, K::kAccount); }
    std::optional<QByteArray> legacy() const { return keychain.item(kLegacy, K::kAccount); }

    // Runs one operation to its answer, which never comes before the call returns.
    template <class T>
    T awaited(const std::function<void(std::function<void(T)>)>& start) {
        // The callback writes to this local by reference, so the queue has to be drained before
        // the function returns.
        std::optional<T> out;
        start([&out](T result) { out = std::move(result); });
        // Callers may rely on the answer coming later, never from inside the call, even when the
        // operation is refused at once.
        EXPECT_FALSE(out.has_value());
        t.queue().runUntilIdle();
        EXPECT_TRUE(out.has_value());
        // Without an answer the expectation above has already failed; an empty T lets the test go
        // on instead of reading an empty optional.
        return out ? std::move(*out) : T{};
    }
    // Here T is itself an optional: the outer one in awaited says whether an answer came, the
    // inner one whether there is a key.
    std::optional<QString> load(const KeychainAccess& a) {
        return awaited<std::optional<QString>>([&](auto done) { K::load(a, done); });
    }
    QString save(const QString& key, const KeychainAccess& a) {
        return describe(awaited<VoidResult>([&](auto done) { K::save(key, a, done); }));
    }
    QString deleteKey(const KeychainAccess& a) {
        return describe(awaited<VoidResult>([&](auto done) { K::deleteKey(a, done); }));
    }
    QString migrate(const QString& service, const KeychainAccess& a) {
        return describe(awaited<Result<bool>>([&](auto done) { K::migrateLegacyService(service, a, done); }));
    }

    // Must stay ahead of the keychain, which takes this object's queue when it is built and has to
    // be destroyed before it.
    test::TestServices t;
    InMemoryKeychain keychain{t.queue()};
};

TEST_F(KeychainStoreTest, SavesTheGenericPasswordItemAndRemovesTheLegacyOne) {
    EXPECT_EQ(K::legacyService(), kLegacy);
    keychain.setItem(kLegacy, K::kAccount, "sk-old");
    EXPECT_EQ(load(access()), QStringLiteral("sk-old"));

    // The Hangul in the key shows that it is stored as UTF-8 and decoded the same way.
    ASSERT_EQ(save(QStringLiteral("sk-새 키"), access()), "ok");
    EXPECT_EQ(current(), QStringLiteral("sk-새 키").toUtf8());
    EXPECT_FALSE(legacy().has_value());
    EXPECT_EQ(load(access()), QStringLiteral("sk-새 키"));

    // This is the first load above, made while only the legacy item existed. It still asked for
    // the current service first.
    const auto& read = keychain.calls.first();
    EXPECT_EQ(read.operation, Op::copyMatching);
    EXPECT_EQ(read.dictionary.itemClass, KeychainDictionary::kGenericPassword);
    EXPECT_EQ(read.dictionary.service, K::kService);
    EXPECT_EQ(read.dictionary.account, QStringLiteral("api-key"));
    EXPECT_TRUE(read.dictionary.returnData);
    EXPECT_TRUE(read.dictionary.matchLimitOne);

    // An existing item is updated in place; a value read back is never trimmed.
    ASSERT_EQ(save(QStringLiteral(" sk-2 "), access()), "ok");
    EXPECT_EQ(load(access()), QStringLiteral(" sk-2 "));
}

TEST_F(KeychainStoreTest, LoadFallsBackToTheLegacyItemAndReadsEveryFailureAsNoKey) {
    struct Case {
        const char* name;
        std::optional<QByteArray> current;
        std::optional<QByteArray> legacy;
        qint32 currentReadStatus;  // 0: the item answers for itself
        std::optional<QString> expected;
    };
    // A current item that is missing, undecodable or refused sends load on to the legacy item, and
    // a failure there ends as no key rather than as an error. An empty current item counts as
    // found: with "" beside "old" the answer is "", not "old".
    const Case cases[] = {
        {"neither", {}, {}, 0, {}},
        {"current only", "cur", {}, 0, "cur"},
        {"both: current wins", "cur", "old", 0, "cur"},
        {"legacy only", {}, "old", 0, "old"},
        {"current not UTF-8", kBadUtf8, "old", 0, "old"},
        {"current not UTF-8, no legacy", kBadUtf8, {}, 0, {}},
        {"legacy not UTF-8", {}, kBadUtf8, 0, {}},
        {"current read refused", "cur", "old", KeychainStatus::authFailed, "old"},
        {"empty current item", "", "old", 0, ""},
    };
    for (const auto& c : cases) {
        InMemoryKeychain fresh(t.queue());
        if (c.current)
            fresh.setItem(K::kService, K::kAccount, *c.current);
        if (c.legacy)
            fresh.setItem(kLegacy, K::kAccount, *c.legacy);
        // A status of 0 installs no hook, so the stored item decides.
        if (c.currentReadStatus)
            fresh.intercept = fail(Op::copyMatching, K::kService, c.currentReadStatus);
        EXPECT_EQ(load(KeychainAccess::live(*t.services().environment, fresh)), c.expected) << c.name;
    }
}

TEST_F(KeychainStoreTest, SaveReportsEachFailingStepWithItsStatus) {
    struct Case {
        const char* name;
        std::function<std::optional<qint32>(Op, const KeychainDictionary&)> intercept;
        QString message;
        bool keyStored;
        bool legacyRemains;
    };
    int addCalls = 0;
    // Save tries an update, adds an item when there is none to update, and removes the legacy item
    // last. A refusal in the first two steps therefore leaves the old key in place. When only the
    // removal is refused, an error is reported although the new key is already stored.
    const Case cases[] = {
        {"update refused", fail(Op::update, K::kService, -25308), "Keychain 저장 실패 (-25308)", false, true},
        {"add refused", fail(Op::add, K::kService, -34), "Keychain 저장 실패 (-34)", false, true},
        {"a desktop without a secret store says that one is needed",
         [](Op, const KeychainDictionary&) -> std::optional<qint32> { return KeychainStatus::notAvailable; },
         "Keychain 저장 실패 (-25291). 이 데스크톱에는 실행 중인 비밀 저장소가 없어, API 키를 저장하려면 "
         "GNOME Keyring이나 KWallet이 필요합니다.",
         false, true},
        {"legacy removal refused", fail(Op::remove, kLegacy, -25293),
         "이전 Keychain 항목 삭제 실패 (-25293). 다음 실행에서 다시 시도해 주세요.", true, true},
        {"item added by someone else between update and add",
         [&](Op op, const KeychainDictionary& d) -> std::optional<qint32> {
             if (op != Op::add)
                 return std::nullopt;
             ++addCalls;
             // Plays another writer: the update before this found no item, and now the add meets
             // "theirs". Save must go back to updating, which puts "mine" over it, instead of
             // reporting the duplicate.
             keychain.setItem(*d.service, *d.account, "theirs");
             return KeychainStatus::duplicateItem;
         },
         "ok", true, false},
    };
    for (const auto& c : cases) {
        keychain.reset();
        keychain.setItem(kLegacy, K::kAccount, "old");
        keychain.intercept = c.intercept;
        EXPECT_EQ(save("mine", access()), c.message) << c.name;
        // Compares the contents, not mere presence, so a surviving "theirs" would count as not
        // stored.
        EXPECT_EQ(current() == QByteArray("mine"), c.keyStored) << c.name;
        EXPECT_EQ(legacy().has_value(), c.legacyRemains) << c.name;
    }
    // Only the last case counts its adds. One add shows that the duplicate was settled by an
    // update and not by adding again.
    EXPECT_EQ(addCalls, 1);
}

TEST_F(KeychainStoreTest, DeleteRemovesBothItemsAndListsEveryFailure) {
    // Items that do not exist count as deleted, so deleting with nothing stored succeeds.
    EXPECT_EQ(deleteKey(access()), "ok");

    keychain.setItem(K::kService, K::kAccount, "cur");
    keychain.setItem(kLegacy, K::kAccount, "old");
    // Only the legacy removal fails. The current item must go all the same, and the message must
    // name just the part that is left.
    keychain.intercept = fail(Op::remove, kLegacy, -25293);
    EXPECT_EQ(deleteKey(access()),
              "Keychain 삭제를 완료하지 못했습니다. 이전 버전 API 키 삭제 실패 (-25293). 남은 항목의 삭제를 "
              "다시 시도해 "
              "주세요.");
    EXPECT_FALSE(current().has_value());
    EXPECT_TRUE(legacy().has_value());

    // Repeating the deletion works after a partial failure, since the current item, already gone,
    // is no obstacle.
    keychain.intercept = nullptr;
    EXPECT_EQ(deleteKey(access()), "ok");
    EXPECT_FALSE(legacy().has_value());
}

TEST_F(KeychainStoreTest, MigrationHandsTheLegacyKeyOverOnce) {
    struct Case {
        const char* name;
        std::optional<QByteArray> current;
        std::optional<QByteArray> legacy;
        std::function<std::optional<qint32>(Op, const KeychainDictionary&)> intercept;
        QString result;
        std::optional<QByteArray> currentAfter;
        bool legacyAfter;
    };
    // The answer "true" says that a legacy item was dealt with, not that a key was copied: with
    // "cur" and "old" it is true, "cur" stays and "old" is removed. The undecodable legacy item
    // reports status 0 because the read itself succeeded, and it is left in place. When the
    // removal is refused, both items hold "old", so a later run has only the removal left to do.
    const Case cases[] = {
        {"neither", {}, {}, nullptr, "false", {}, false},
        {"legacy only", {}, "old", nullptr, "true", "old", false},
        {"both: current kept", "cur", "old", nullptr, "true", "cur", false},
        {"current only", "cur", {}, nullptr, "false", "cur", false},
        {"legacy not UTF-8", {}, kBadUtf8, nullptr, "이전 Keychain 항목을 읽지 못했습니다 (0)", {}, true},
        {"current read refused",
         {},
         "old",
         fail(Op::copyMatching, K::kService, -25293),
         "Keychain 읽기 실패 (-25293)",
         {},
         true},
        {"legacy read refused",
         {},
         "old",
         fail(Op::copyMatching, kLegacy, -25308),
         "이전 Keychain 항목을 읽지 못했습니다 (-25308)",
         {},
         true},
        {"legacy read refused beside a current item", "cur", "old", fail(Op::copyMatching, kLegacy, -25308),
         "이전 Keychain 항목을 읽지 못했습니다 (-25308)", "cur", true},
        {"write refused",
         {},
         "old",
         fail(Op::add, K::kService, -25308),
         "Keychain 저장 실패 (-25308)",
         {},
         true},
        {"no keyring service: nothing to hand over",
         {},
         {},
         [](Op, const KeychainDictionary&) -> std::optional<qint32> { return KeychainStatus::notAvailable; },
         "false",
         {},
         false},
        {"legacy removal refused",
         {},
         "old",
         fail(Op::remove, kLegacy, -25293),
         "이전 Keychain 항목 삭제 실패 (-25293). 다음 실행에서 다시 시도해 주세요.",
         "old",
         true},
    };
    for (const auto& c : cases) {
        keychain.reset();
        if (c.current)
            keychain.setItem(K::kService, K::kAccount, *c.current);
        if (c.legacy)
            keychain.setItem(kLegacy, K::kAccount, *c.legacy);
        keychain.intercept = c.intercept;
        EXPECT_EQ(migrate(kLegacy, access()), c.result) << c.name;
        EXPECT_EQ(current(), c.currentAfter) << c.name;
        EXPECT_EQ(legacy().has_value(), c.legacyAfter) << c.name;
    }

    keychain.reset();
    // Naming the current service as the legacy one would end in removing the very key in use, so
    // it is turned away before any keychain call.
    EXPECT_EQ(migrate(K::kService, access()), "false");
    EXPECT_TRUE(keychain.calls.isEmpty());
}

// The keyring answers only after the time-out: the person is told the save failed, and when the
// update goes through after all, the late outcome is announced and recorded in the session log.
TEST_F(KeychainStoreTest, AnAnswerAfterTheTimeOutIsAnnouncedAndRecorded) {
    // Connected before the save, since a late outcome is a signal and reaches only those already
    // listening.
    K::recordLateOutcomes(keychain, t.diagnostics());
    QStringList late;
    QObject::connect(&keychain, &Keychain::lateOutcome,
                     [&late](Op op, const QString& service, qint32 status) {
                         late << QStringLiteral("%1 %2 %3").arg(int(op)).arg(service).arg(status);
                     });
    keychain.setItem(K::kService, K::kAccount, "old");
    // Longer than the time-out, so the update is still pending when save gives up.
    keychain.answerDelaySeconds = 12;

    std::optional<VoidResult> saved;
    K::save(QStringLiteral("new"), access(), [&saved](VoidResult r) { saved = std::move(r); });
    // Moves the queue's clock just to the time-out. Save has its answer by then, while the old key
    // is still stored.
    t.queue().advance(Keychain::kDefaultTimeoutSeconds);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(describe(*saved), "Keychain 저장 실패 (-25308)");
    EXPECT_EQ(current(), QByteArray("old"));
    EXPECT_TRUE(late.isEmpty());

    // Runs the delayed answer too, and only now does the update take effect.
    t.queue().runUntilIdle();
    EXPECT_EQ(current(), QByteArray("new"));
    // Status 0 means that the update went through, although save had already reported a failure.
    EXPECT_EQ(late, QStringList{QStringLiteral("%1 %2 0").arg(int(Op::update)).arg(K::kService)});
    const auto records = t.diagnostics().records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().category, DiagnosticsStore::Category::ai);
    EXPECT_EQ(records.first().code, DiagnosticsStore::Code::success);
    EXPECT_EQ(keychain.calls.size(), 1);  // the chain stopped at the time-out
}

TEST_F(KeychainStoreTest, TestModeRefusesWithoutTouchingTheKeychain) {
    // The variable puts the environment built from this context into test mode, and the access
    // made from it refuses each operation on its own.
    auto context = ProcessContext::fixed({{QStringLiteral("VELLUMARK_TESTING"), QStringLiteral("1")}},
                                         {"vellumark"}, t.root() + "/tmp");
    AppEnvironment testing(context, &t.queue());
    keychain.setItem(K::kService, K::kAccount, "cur");
    keychain.setItem(kLegacy, K::kAccount, "old");
    const auto refusing = KeychainAccess::live(testing, keychain);

    // A refusal reads as no key here, although "cur" is stored.
    EXPECT_EQ(load(refusing), std::nullopt);
    EXPECT_EQ(save("new", refusing), "Keychain 저장 실패 (-25308)");
    EXPECT_EQ(
        deleteKey(refusing),
        "Keychain 삭제를 완료하지 못했습니다. 현재 API 키 삭제 실패 (-25308), 이전 버전 API 키 삭제 실패 "
        "(-25308). 남은 항목의 삭제를 다시 시도해 주세요.");
    // Migration reports nothing to hand over, where save and delete report the refusal with its
    // status.
    EXPECT_EQ(migrate(kLegacy, refusing), "false");
    // Items planted with setItem are not counted as calls, so an empty list means that no
    // operation got through.
    EXPECT_TRUE(keychain.calls.isEmpty());
    EXPECT_EQ(current(), QByteArray("cur"));
}

}  // namespace
}  // namespace vm
