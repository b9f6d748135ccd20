/*
 * Finds a year's calendar file and integrity record on disk and turns them into an engine. The
 * bundle folder is searched for in a short list of places, the year picks the two file names, and
 * both must exist before anything is read. The calendar bytes are then checked against the record,
 * decoded and handed to fromData, which applies the calendar's own rules. Each stage returns its
 * own kind of error, so a missing file, an unreadable one, a mismatch and bad JSON stay
 * distinguishable to the caller.
 */
#include <dlfcn.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "DividaRazaderoRav/CCCalendarEngine.h"
#include "DividaRazaderoRav/CCDecoding.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"

using namespace Qt::StringLiterals;

namespace vm {

namespace {

// Reads stop here: a calendar year is a few hundred kilobytes, its integrity record a few dozen bytes.
constexpr qint64 kMaxCalendarBytes = 32LL * 1024 * 1024;
constexpr qint64 kMaxIntegrityBytes = 64LL * 1024;

const QString kPinnedName = QString::fromUtf16(CCResourceBundle::kPinnedCalendarName);
constexpr qint64 kFirstShippedYear = 2026;

// The decoded "integrity.json".
struct CCResourceIntegrity {
    qint64 schemaVersion = 0;
    QString file;
    qint64 byteCount = 0;
    QString sha256;

    // Members are read in turn and the first one missing or of the wrong type ends the decoding
    // with its error. Whether the values are acceptable is decided in verified.
    static json::JsonResult<CCResourceIntegrity> decode(const QByteArray& bytes) {
        VM_CC_TRY(root, json::parse(bytes));
        VM_CC_READER(r, *root, u"root"_s);
        VM_CC_TRY(schemaVersion, r.requiredInteger(u"schemaVersion"_s));
        VM_CC_TRY(file, r.requiredString(u"file"_s));
        VM_CC_TRY(byteCount, r.requiredInteger(u"byteCount"_s));
        VM_CC_TRY(sha256, r.requiredString(u"sha256"_s));
        return CCResourceIntegrity{*schemaVersion, *file, *byteCount, *sha256};
    }
};

// The folder of the binary this code was loaded from.
QString folderOfThisCode() {
    Dl_info info{};
    // The function's own address identifies the binary holding it, which may be a shared library
    // away from the application. On failure the empty string makes candidateFolders leave this
    // place out.
    if (dladdr(reinterpret_cast<void*>(&folderOfThisCode), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

std::optional<QString> resource(const std::optional<QString>& bundle, const QString& fileName) {
    if (!bundle)
        return std::nullopt;
    const QString path = QDir(*bundle).filePath(fileName);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

}  // namespace

namespace CCResourceBundle {

QStringList candidateFolders() {
    const auto resourcesBeside = [](const QString& binaryFolder) {
        return QDir::cleanPath(binaryFolder + u"/../share/vellumark"_s);
    };
    QStringList folders;
    // Qt knows the application's folder only once an application object exists; without one, both
    // candidates based on it are dropped.
    const QString applicationFolder =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!applicationFolder.isEmpty())
        folders.append(resourcesBeside(applicationFolder));
    if (const QString codeFolder = folderOfThisCode(); !codeFolder.isEmpty()) {
        folders.append(resourcesBeside(codeFolder));
    }
    if (!applicationFolder.isEmpty())
        folders.append(applicationFolder);
    // Filtering keeps the order of preference. The same folder can appear twice when the code sits
    // in the application's own binary, which changes nothing because locate stops at the first
    // hit.
    folders.removeIf([](const QString& folder) { return !QFileInfo(folder).isDir(); });
    return folders;
}

std::optional<QString> locate(const QStringList& candidates) {
    for (const auto& folder : candidates) {
        const QString bundle = QDir(folder).filePath(QString::fromUtf16(kName));
        if (QFileInfo(bundle).isDir())
            return bundle;
    }
    return std::nullopt;
}

const std::optional<QString>& library() {
    // The first call fixes the answer, even an empty one, for the life of the process, so the
    // application object must exist before it for the application's folders to be considered.
    static const std::optional<QString> bundle = locate(candidateFolders());
    return bundle;
}

PairNames pairNames(qint64 year) {
    if (year == kFirstShippedYear)
        return {kPinnedName, u"integrity.json"_s};
    return {u"calendar-%1.json"_s.arg(year), u"integrity-%1.json"_s.arg(year)};
}

QList<qint64> years(const QString& bundle) {
    static const QRegularExpression name(u"^calendar-([0-9]{4})\\.json$"_s);
    QList<qint64> found;
    // The wildcard also admits names such as "calendar-draft.json"; the pattern then keeps exactly
    // four digits, so "calendar-2027.json" yields 2027.
    for (const QString& file : QDir(bundle).entryList({u"calendar-*.json"_s}, QDir::Files)) {
        if (const auto match = name.match(file); match.hasMatch())
            found.append(match.captured(1).toLongLong());
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace CCResourceBundle

const QTimeZone& CCCalendarEngine::seoulTimeZone() {
    static const QTimeZone zone = [] {
        QTimeZone seoul(QByteArrayLiteral("Asia/Seoul"));
        // Without the zone database, Korea's fixed offset (no daylight saving since 1988).
        return seoul.isValid() ? seoul : QTimeZone(9 * 3600);
    }();
    return zone;
}

Result<CCCalendarEngine> CCCalendarEngine::bundled(const QTimeZone& timeZone) {
    return bundled(timeZone, CCResourceBundle::library());
}

Result<CCCalendarEngine> CCCalendarEngine::bundled(const QTimeZone& timeZone,
                                                   const std::optional<QString>& bundleDirectory) {
    return bundled(timeZone, bundleDirectory, kFirstShippedYear);
}

Result<CCCalendarEngine> CCCalendarEngine::bundled(const QTimeZone& timeZone,
                                                   const std::optional<QString>& bundleDirectory, qint64 year) {
    const auto names = CCResourceBundle::pairNames(year);
    const auto calendar = resource(bundleDirectory, names.calendar);
    if (!calendar)
        return std::unexpected(CCCalendarError(CCCalendarError::Kind::resourceMissing));
    const auto integrity = resource(bundleDirectory, names.integrity);
    if (!integrity)
        return std::unexpected(CCCalendarError(CCCalendarError::Kind::resourceMissing));
    return verified(*calendar, *integrity, timeZone);
}

Result<CCCalendarEngine> CCCalendarEngine::verified(const QString& calendarPath, const QString& integrityPath,
                                                    const QTimeZone& timeZone) {
    // The bytes held here are both hashed and decoded, so a change on disk after this read cannot
    // separate what was checked from what is used.
    const auto calendarBytes = Files::readRegularFile(calendarPath, kMaxCalendarBytes);
    if (!calendarBytes)
        return std::unexpected(CCFileReadError(calendarBytes.error()));
    const auto integrityBytes = Files::readRegularFile(integrityPath, kMaxIntegrityBytes);
    if (!integrityBytes)
        return std::unexpected(CCFileReadError(integrityBytes.error()));
    // The record's file member is compared with the pinned name, not with calendarPath, which is
    // how "calendar-2027.json" passes with a record naming "calendar-2026.json".
    const auto integrity = CCResourceIntegrity::decode(*integrityBytes);
    if (!integrity)
        return std::unexpected(CCDecodingError(integrity.error()));

    // The digest is compared as text: an upper-case digest does not match.
    const bool matches = integrity->schemaVersion == 1 && integrity->file == kPinnedName &&
                         integrity->byteCount == calendarBytes->size() &&
                         integrity->sha256 == sha256Hex(*calendarBytes);
    if (!matches)
        return std::unexpected(CCCalendarError(CCCalendarError::Kind::corruptResource));

    const auto data = CCCalendarData::decode(*calendarBytes);
    if (!data)
        return std::unexpected(CCDecodingError(data.error()));
    return fromData(*data, timeZone);
}

}  // namespace vm
