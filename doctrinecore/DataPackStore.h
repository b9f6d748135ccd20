#pragma once

#include <QString>
#include <functional>
#include <mutex>

#include "doctrinecore/DataPackValidation.h"

namespace vm {

// Installs validated packs below one root folder ("packs/<version>") and keeps the pointer
// file "active-pack.json" naming the current pack and the one before it. Operations run one
// at a time, whichever thread calls them.
class DataPackStore {
public:
    using PointerWriter = std::function<VoidResult(const QByteArray& bytes, const QString& path)>;

    DataPackStore(QString rootDirectory, DataPackValidator validator);
    DataPackStore(QString rootDirectory, DataPackValidator validator, PointerWriter writePointer);

    const QString& rootDirectory() const { return m_rootDirectory; }
    const DataPackValidator& validator() const { return m_validator; }

    // Validates, copies into a staging folder, validates the copy, moves it into place and
    // only then rewrites the pointer; a failure on the way leaves pointer and packs as they were,
    // and gives back to the system the memory the pack's reading took.
    Result<ValidatedDataPack> installValidatedPack(const QString& sourceDirectory);
    // The current pack if it still validates, else the previous one.
    Result<ValidatedDataPack> loadActiveValidatedPack();

    // Tests only: runs on the staging folder right after the copy, before it is validated.
    void setAfterStagingCopyForTesting(std::function<void(const QString& stagingDirectory)> hook) {
        m_afterStagingCopy = std::move(hook);
    }

    static constexpr qint64 maximumPointerBytes = 64 * 1024;

private:
    Result<ValidatedDataPack> install(const QString& sourceDirectory);
    QString packsDirectory() const;
    QString pointerPath() const;

    std::mutex m_mutex;
    QString m_rootDirectory;
    DataPackValidator m_validator;
    PointerWriter m_writePointer;
    std::function<void(const QString&)> m_afterStagingCopy;
    // The pack of the last install or load, whose decoded corpus the next validation takes
    // over when the corpus file there has the same digest: an install followed by the load that
    // shows it decodes the corpus once.
    std::optional<ValidatedDataPack> m_lastValidated;
};

}  // namespace vm
