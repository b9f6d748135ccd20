#include "Vellumark/ai/KeychainStore.h"

#include <QStringDecoder>
#include <QStringList>

#include "Vellumark/pages/AppEnvironment.h"
#include "Vellumark/pages/PagesRecords.h"

namespace vm {

KeychainAccess KeychainAccess::live(const AppEnvironment& environment, Keychain& keychain) {
    if (environment.isTesting()) {
        return KeychainAccess{
            [](const KeychainDictionary&, const KeychainDictionary&) {
                return KeychainStatus::interactionNotAllowed;
            },
            [](const KeychainDictionary&) { return KeychainStatus::interactionNotAllowed; },
            [](const KeychainDictionary&) {
                return KeychainCopyResult{KeychainStatus::itemNotFound, std::nullopt};
            },
            [](const KeychainDictionary&) { return KeychainStatus::interactionNotAllowed; },
        };
    }
    Keychain* k = &keychain;
    return KeychainAccess{
        [k](const KeychainDictionary& query, const KeychainDictionary& attributes) {
            return k->update(query, attributes);
        },
        [k](const KeychainDictionary& attributes) { return k->add(attributes); },
        [k](const KeychainDictionary& query) { return k->copyMatching(query); },
        [k](const KeychainDictionary& query) { return k->remove(query); },
    };
}

namespace KeychainStore {

namespace {

KeychainDictionary query(const QString& service) {
    KeychainDictionary d;
    d.itemClass = KeychainDictionary::kGenericPassword;
    d.service = service;
    d.account = kAccount;
    return d;
}

KeychainCopyResult read(const QString& service, const KeychainAccess& access) {
    KeychainDictionary d = query(service);
    d.returnData = true;
    d.matchLimitOne = true;
    return access.copyMatching(d);
}

std::optional<QString> strictUtf8(const std::optional<QByteArray>& data) {
    if (!data)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(*data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

Error failure(const QString& message) {
    return Error(AppError(message));
}

VoidResult write(const QString& key, const KeychainAccess& access) {
    KeychainDictionary attributes;
    attributes.valueData = key.toUtf8();
    qint32 status = access.update(query(kService), attributes);
    if (status == KeychainStatus::itemNotFound) {
        KeychainDictionary item = query(kService);
        item.valueData = attributes.valueData;
        status = access.add(item);
        // Someone added the item in between: update it after all.
        if (status == KeychainStatus::duplicateItem)
            status = access.update(query(kService), attributes);
    }
    if (status != KeychainStatus::success)
        return std::unexpected(failure(QStringLiteral("Keychain 저장 실패 (%1)").arg(status)));
    return {};
}

bool isDeleted(qint32 status) {
    return status == KeychainStatus::success || status == KeychainStatus::itemNotFound;
}

VoidResult removeLegacyService(const QString& service, const KeychainAccess& access) {
    const qint32 status = access.deleteItems(query(service));
    if (!isDeleted(status))
        return std::unexpected(
            failure(QStringLiteral("이전 Keychain 항목 삭제 실패 (%1). 다음 실행에서 다시 시도해 주세요.")
                        .arg(status)));
    return {};
}

Error legacyReadFailure(qint32 status) {
    return failure(QStringLiteral("이전 Keychain 항목을 읽지 못했습니다 (%1)").arg(status));
}

}  // namespace

QString legacyService() {
    static const QStringList pieces{QStringLiteral("Harrow"), QStringLiteral("leaf")};
    return pieces.join(QString()) + QStringLiteral(".OpenAI");
}

std::optional<QString> load(const KeychainAccess& access) {
    const KeychainCopyResult current = read(kService, access);
    if (current.status == KeychainStatus::success) {
        if (auto text = strictUtf8(current.data))
            return text;
    }
    const KeychainCopyResult legacy = read(legacyService(), access);
    if (legacy.status == KeychainStatus::success)
        return strictUtf8(legacy.data);
    return std::nullopt;
}

VoidResult save(const QString& key, const KeychainAccess& access) {
    if (auto written = write(key, access); !written)
        return written;
    return removeLegacyService(legacyService(), access);
}

VoidResult deleteKey(const KeychainAccess& access) {
    const std::pair<QString, QString> items[] = {
        {kService, QStringLiteral("현재 API 키")},
        {legacyService(), QStringLiteral("이전 버전 API 키")},
    };
    QStringList failures;
    for (const auto& [service, label] : items) {
        const qint32 status = access.deleteItems(query(service));
        if (!isDeleted(status))
            failures << QStringLiteral("%1 삭제 실패 (%2)").arg(label).arg(status);
    }
    if (!failures.isEmpty())
        return std::unexpected(failure(QStringLiteral("Keychain 삭제를 완료하지 못했습니다. ") +
                                       failures.join(QStringLiteral(", ")) +
                                       QStringLiteral(". 남은 항목의 삭제를 다시 시도해 주세요.")));
    return {};
}

Result<bool> migrateLegacyService(const QString& legacy, const KeychainAccess& access) {
    if (legacy == kService)
        return false;
    const KeychainCopyResult current = read(kService, access);
    if (current.status != KeychainStatus::success && current.status != KeychainStatus::itemNotFound)
        return std::unexpected(failure(QStringLiteral("Keychain 읽기 실패 (%1)").arg(current.status)));
    const KeychainCopyResult old = read(legacy, access);
    if (old.status == KeychainStatus::itemNotFound)
        return false;
    if (old.status != KeychainStatus::success)
        return std::unexpected(legacyReadFailure(old.status));
    // A current item wins: the legacy key is copied only when there is none.
    if (current.status == KeychainStatus::itemNotFound) {
        const auto text = strictUtf8(old.data);
        if (!text)
            return std::unexpected(legacyReadFailure(KeychainStatus::success));
        if (auto written = write(*text, access); !written)
            return std::unexpected(written.error());
    }
    if (auto removed = removeLegacyService(legacy, access); !removed)
        return std::unexpected(removed.error());
    return true;
}

}  // namespace KeychainStore

}  // namespace vm
