/*
 * Keeps one API key in the desktop's secret store and moves it over from an older item. Each
 * operation is a chain of asynchronous calls through KeychainAccess, where the next step starts
 * inside the callback of the one before, so the callbacks hold copies of what they need. The
 * current item is written before the legacy one is removed, which leaves a readable key behind if
 * the chain stops halfway. Deleting treats a missing item as success, so an interrupted operation
 * can be repeated.
 */
#include "Vellumark/ai/KeychainStore.h"

#include <QStringDecoder>
#include <QStringList>
#include <memory>

#include "Vellumark/pages/AppEnvironment.h"
#include "Vellumark/pages/DiagnosticsStore.h"
#include "Vellumark/pages/PagesRecords.h"
#include "platform/core/MainQueue.h"

namespace vm {

KeychainAccess KeychainAccess::live(const AppEnvironment& environment, Keychain& keychain) {
    // Taken from the keychain itself, so answers posted here arrive on the same queue the keychain
    // uses.
    MainQueue* queue = &keychain.queue();
    if (environment.isTesting()) {
        auto refuse = [queue](StatusCompletion done) {
            // Posted rather than called directly: callers rely on the completion running after
            // their own call has returned.
            queue->post([done = std::move(done)] { done(KeychainStatus::interactionNotAllowed); });
        };
        return KeychainAccess{
            [refuse](const KeychainDictionary&, const KeychainDictionary&, StatusCompletion done) {
                refuse(std::move(done));
            },
            [refuse](const KeychainDictionary&, StatusCompletion done) { refuse(std::move(done)); },
            [queue](const KeychainDictionary&, CopyCompletion done) {
                // Reads answer "not found" instead of a refusal, so in test mode load yields no
                // key and migrateLegacyService yields false, neither being an error.
                queue->post([done = std::move(done)] {
                    done(KeychainCopyResult{KeychainStatus::itemNotFound, std::nullopt});
                });
            },
            [refuse](const KeychainDictionary&, StatusCompletion done) { refuse(std::move(done)); },
            queue,
        };
    }
    // The lambdas hold this bare pointer, so the keychain must outlive each copy of the returned
    // KeychainAccess.
    Keychain* k = &keychain;
    return KeychainAccess{
        [k](const KeychainDictionary& query, const KeychainDictionary& attributes, StatusCompletion done) {
            k->update(query, attributes, std::move(done));
        },
        [k](const KeychainDictionary& attributes, StatusCompletion done) { k->add(attributes, std::move(done)); },
        [k](const KeychainDictionary& query, CopyCompletion done) { k->copyMatching(query, std::move(done)); },
        [k](const KeychainDictionary& query, StatusCompletion done) { k->remove(query, std::move(done)); },
        queue,
    };
}

namespace KeychainStore {

namespace {

using Completion = std::function<void(VoidResult)>;

// Class, service and account together name the item. Reads, writes and deletions all start from
// this query, so they address the same item for a given service.
KeychainDictionary query(const QString& service) {
    KeychainDictionary d;
    d.itemClass = KeychainDictionary::kGenericPassword;
    d.service = service;
    d.account = kAccount;
    return d;
}

void read(const QString& service, const KeychainAccess& access, KeychainAccess::CopyCompletion done) {
    KeychainDictionary d = query(service);
    d.returnData = true;
    d.matchLimitOne = true;
    access.copyMatching(d, std::move(done));
}

// Gives nothing for missing data and for malformed bytes, instead of a key with replacement
// characters in it. Empty data is valid and gives an empty string.
std::optional<QString> strictUtf8(const std::optional<QByteArray>& data) {
    if (!data)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // The decoder works lazily: the conversion to QString runs it, so hasError() means something
    // only after this line. Stateless makes a sequence cut off at the end an error instead of
    // input awaiting more bytes.
    QString text = decoder(*data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

Error failure(const QString& message) {
    return Error(AppError(message));
}

// The status alone does not tell the person that this desktop has no secret store at all.
const QString kNoSecretStore = QStringLiteral(
    " 이 데스크톱에는 실행 중인 비밀 저장소가 없어, API 키를 저장하려면 GNOME Keyring이나 KWallet이 필요합니다.");

// Updates first and adds only when there is nothing to update. With no item stored the calls are
// update (not found), then add; if add then reports a duplicate, a second update settles it, and
// its status is final, so the chain cannot loop.
void write(const QString& key, const KeychainAccess& access, Completion done) {
    // Holds the value alone: the query already names the item, so an update changes just its data.
    KeychainDictionary attributes;
    attributes.valueData = key.toUtf8();
    auto finish = [done = std::move(done)](qint32 status) {
        if (status == KeychainStatus::success)
            return done({});
        QString message = QStringLiteral("Keychain 저장 실패 (%1)").arg(status);
        if (status == KeychainStatus::notAvailable)
            message += QLatin1Char('.') + kNoSecretStore;
        done(std::unexpected(failure(message)));
    };
    access.update(query(kService), attributes, [access, attributes, finish](qint32 status) {
        // Success ends here too; "not found" is the one status that leads on to add.
        if (status != KeychainStatus::itemNotFound)
            return finish(status);
        KeychainDictionary item = query(kService);
        item.valueData = attributes.valueData;
        access.add(item, [access, attributes, finish](qint32 added) {
            // Someone added the item in between: update it after all.
            if (added == KeychainStatus::duplicateItem)
                return access.update(query(kService), attributes, finish);
            finish(added);
        });
    });
}

// An item that was never there counts as deleted, since the wanted end state is reached.
bool isDeleted(qint32 status) {
    return status == KeychainStatus::success || status == KeychainStatus::itemNotFound;
}

void removeLegacyService(const QString& service, const KeychainAccess& access, Completion done) {
    access.deleteItems(query(service), [done = std::move(done)](qint32 status) {
        if (!isDeleted(status)) {
            done(std::unexpected(
                failure(QStringLiteral("이전 Keychain 항목 삭제 실패 (%1). 다음 실행에서 다시 시도해 주세요.")
                            .arg(status))));
            return;
        }
        done({});
    });
}

Error legacyReadFailure(qint32 status) {
    return failure(QStringLiteral("이전 Keychain 항목을 읽지 못했습니다 (%1)").arg(status));
}

}  // namespace

QString legacyService() {
    static const QStringList pieces{QStringLiteral("Harrow"), QStringLiteral("leaf")};
    return pieces.join(QString()) + QStringLiteral(".OpenAI");
}

// Falls back to the legacy item both when the current read fails and when its bytes are not valid
// UTF-8. The fallback only reads; moving the key is left to migrateLegacyService.
void load(const KeychainAccess& access, std::function<void(std::optional<QString>)> completion) {
    read(kService, access, [access, completion = std::move(completion)](KeychainCopyResult current) {
        if (current.status == KeychainStatus::success) {
            if (auto text = strictUtf8(current.data))
                return completion(text);
        }
        read(legacyService(), access, [completion](KeychainCopyResult legacy) {
            completion(legacy.status == KeychainStatus::success ? strictUtf8(legacy.data) : std::nullopt);
        });
    });
}

void save(const QString& key, const KeychainAccess& access, std::function<void(VoidResult)> completion) {
    write(key, access, [access, completion = std::move(completion)](VoidResult written) {
        // The legacy item is touched only after a successful write, so a failed save leaves an
        // older key in place. If the removal fails, the caller gets that error although the new
        // key is already stored.
        if (!written)
            return completion(written);
        removeLegacyService(legacyService(), access, completion);
    });
}

void deleteKey(const KeychainAccess& access, std::function<void(VoidResult)> completion) {
    // Both items, in this order, each whatever became of the first.
    auto failures = std::make_shared<QStringList>();
    // The list is shared because the nested callbacks hold separate copies of this lambda; all of
    // them must add to the same list.
    auto note = [failures](const QString& label, qint32 status) {
        if (!isDeleted(status))
            *failures << QStringLiteral("%1 삭제 실패 (%2)").arg(label).arg(status);
    };
    access.deleteItems(query(kService), [access, failures, note, completion = std::move(completion)](qint32 status) {
        note(QStringLiteral("현재 API 키"), status);
        access.deleteItems(query(legacyService()), [failures, note, completion](qint32 legacyStatus) {
            note(QStringLiteral("이전 버전 API 키"), legacyStatus);
            // Reported once, after both answers: if both deletions fail, the message joins the two
            // labels and their statuses with a comma.
            if (failures->isEmpty())
                return completion({});
            completion(std::unexpected(failure(QStringLiteral("Keychain 삭제를 완료하지 못했습니다. ") +
                                               failures->join(QStringLiteral(", ")) +
                                               QStringLiteral(". 남은 항목의 삭제를 다시 시도해 주세요."))));
        });
    });
}

void migrateLegacyService(const QString& legacy, const KeychainAccess& access,
                          std::function<void(Result<bool>)> completion) {
    // With equal names the steps below would find the key as both current and legacy, and then
    // delete it as the legacy one.
    if (legacy == kService) {
        access.queue->post([completion = std::move(completion)] { completion(false); });
        return;
    }
    read(kService, access, [legacy, access, completion = std::move(completion)](KeychainCopyResult current) {
        // A desktop without any keyring service holds no earlier key either.
        if (current.status == KeychainStatus::notAvailable)
            return completion(false);
        // An unclear answer, such as a refused read, stops here: taking it for "no current item"
        // could overwrite a newer key with the old one.
        if (current.status != KeychainStatus::success && current.status != KeychainStatus::itemNotFound)
            return completion(std::unexpected(failure(QStringLiteral("Keychain 읽기 실패 (%1)").arg(current.status))));
        read(legacy, access, [legacy, access, completion, currentExists = current.status == KeychainStatus::success](
                                 KeychainCopyResult old) {
            if (old.status == KeychainStatus::itemNotFound)
                return completion(false);
            if (old.status != KeychainStatus::success)
                return completion(std::unexpected(legacyReadFailure(old.status)));
            // The last step on both paths. Completion gets true only once the legacy item is gone,
            // so a failed removal is an error even when the key was copied.
            auto removeLegacy = [legacy, access, completion] {
                removeLegacyService(legacy, access, [completion](VoidResult removed) {
                    if (!removed)
                        return completion(std::unexpected(removed.error()));
                    completion(true);
                });
            };
            // A current item wins: the legacy key is copied only when there is none.
            if (currentExists)
                return removeLegacy();
            const auto text = strictUtf8(old.data);
            // The read worked but the bytes are not text, so the message carries the success
            // status. The legacy item stays as it is.
            if (!text)
                return completion(std::unexpected(legacyReadFailure(KeychainStatus::success)));
            // Copy first, remove second: a failed write returns before removeLegacy and keeps the
            // only copy of the key.
            write(*text, access, [removeLegacy, completion](VoidResult written) {
                if (!written)
                    return completion(std::unexpected(written.error()));
                removeLegacy();
            });
        });
    });
}

void recordLateOutcomes(Keychain& keychain, DiagnosticsStore& diagnostics) {
    // The keychain is also the context object, so the connection ends with it. The diagnostics
    // store is captured by reference and must live as long as the connection.
    QObject::connect(&keychain, &Keychain::lateOutcome, &keychain,
                     [&diagnostics](Keychain::Operation operation, const QString& service, qint32 status) {
                         // Other items may share this keychain; their late answers are not
                         // recorded here.
                         if (service != kService && service != legacyService())
                             return;
                         // A late removal that found nothing is a success, as in deleteKey,
                         // whereas a late read or write that found nothing is a failure.
                         const bool done = operation == Keychain::Operation::remove ? isDeleted(status)
                                                                                    : status == KeychainStatus::success;
                         diagnostics.record(DiagnosticsStore::Category::ai,
                                            done ? DiagnosticsStore::Code::success : DiagnosticsStore::Code::failure);
                     });
}

}  // namespace KeychainStore

}  // namespace vm
