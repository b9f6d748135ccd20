/*
 * Turns a library error into the text the person sees, and hashes templates and folders. A
 * folder's hash takes in its templates' hashes, and both cover the same fields as the defaulted
 * equality, so equal values hash alike.
 */
#include "Vellumark/templates/TemplateLibraryRecords.h"

#include <QHash>

namespace vm {

QString TemplateLibraryError::description() const {
    switch (kind) {
        case Kind::invalid:
            return message;
        case Kind::unsupportedVersion:
            return QStringLiteral("지원하지 않는 백업 버전입니다 (%1). 원본 파일을 보존했습니다.")
                .arg(version);
        case Kind::writesBlocked:
            return QStringLiteral(
                "라이브러리를 읽지 못해 저장을 중단했습니다. 다시 읽거나 정상 백업을 복원해 주세요.");
        case Kind::changedOnDisk:
            return QStringLiteral(
                "다른 작업에서 라이브러리 파일을 변경했습니다. 현재 내용을 내보낸 뒤 다시 읽어 주세요.");
        case Kind::onlyBackupFound:
            return QStringLiteral(
                "라이브러리 파일(TemplateLibrary.json)이 없고 백업 파일만 남아 있습니다. "
                "‘백업 복구’로 백업을 되살려 주세요.");
    }
    // Reached only if kind holds a value outside the enumeration.
    return message;
}

size_t qHash(const SavedTemplate& t, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, t.id);
    seed = combine(seed, t.name);
    seed = combine(seed, t.preview);
    for (const auto& item : t.pasteboardItems) seed = combine(seed, qHash(item));
    return combine(seed, t.createdAt);
}

size_t qHash(const TemplateFolder& f, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, f.id);
    seed = combine(seed, f.name);
    // Each template is hashed from seed 0 and then combined in turn, so display order counts here
    // as it does in operator==.
    for (const auto& t : f.templates) seed = combine(seed, qHash(t));
    return seed;
}

}  // namespace vm
