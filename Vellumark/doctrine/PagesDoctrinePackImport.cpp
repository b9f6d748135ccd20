/*
 * Puts the state of a pack import, and the errors that can end it, into words for the person.
 * `message(error)` builds the complete failure text first; the failed state then stores it and
 * hands it out unaltered, while the other states use wording fixed here.
 */
#include "Vellumark/doctrine/PagesDoctrinePackImport.h"

#include "doctrinecore/DataPackValidation.h"

namespace vm {

// The meaning of `m_text` depends on the case: the version for installed, the whole message for
// failed. Version "1.2" gives "자료팩 1.2을 가져왔습니다.". Idle has no message at all, which differs from
// an empty one.
std::optional<QString> PagesDoctrinePackImportState::message() const {
    switch (m_case) {
        case Case::idle:
            return std::nullopt;
        case Case::importing:
            return QStringLiteral("자료팩을 검증하고 가져오는 중입니다…");
        case Case::installed:
            // The particle is fixed, whatever sound the version ends in.
            return QStringLiteral("자료팩 ") + m_text + QStringLiteral("을 가져왔습니다.");
        case Case::failed:
            return m_text;
        case Case::cancelled:
            return QStringLiteral("자료팩 선택을 취소했습니다. 현재 자료는 그대로 유지됩니다.");
        case Case::interrupted:
            return QStringLiteral("자료팩 가져오기가 중단되었습니다. 현재 자료와 보관함은 그대로 유지됩니다.");
    }
    // The switch has no default, so compilers can warn about a case added later without a text.
    // Only a value outside the enumeration gets here.
    return std::nullopt;
}

namespace PagesDoctrinePackImportErrorText {

namespace {

// Gives the text without the closing suffix, which `message` adds. Each case reads only the fields
// that belong to it: the two format numbers for the schema, `text` for the version, component or
// file system detail.
QString packErrorText(const DataPackError& error) {
    using C = DataPackError::Case;
    switch (error.errorCase) {
        case C::missingManifest:
            return QStringLiteral("선택한 폴더에 자료팩 manifest.json이 없습니다.");
        case C::notValidated:
            return QStringLiteral("검증 완료로 승인된 자료팩이 아닙니다.");
        case C::distributionRightsNotApproved:
            return QStringLiteral("배포 권리가 승인된 자료팩이 아닙니다.");
        case C::invalidPackVersion:
            return QStringLiteral("자료팩 버전 식별자가 올바르지 않습니다.");
        case C::incompatibleSchema:
            return QStringLiteral("자료팩 형식 ") + QString::number(error.found) +
                   QStringLiteral("은 이 앱이 지원하는 형식 ") + QString::number(error.supported) +
                   QStringLiteral("과 맞지 않습니다.");
        case C::incompatibleCoreVersion:
            return QStringLiteral("자료팩이 현재 교리와 장정 구성요소 ") + error.text + QStringLiteral("과 호환되지 않습니다.");
        case C::packAlreadyInstalled:
            return QStringLiteral("자료팩 ") + error.text + QStringLiteral("은 이미 설치되어 있습니다.");
        case C::fileSystem:
            return QStringLiteral("자료팩을 안전하게 복사하지 못했습니다: ") + error.text;
        case C::noActivePack:
        case C::noValidActiveOrPreviousPack:
            return QStringLiteral("설치된 자료 상태를 확인하지 못했습니다.");
        case C::malformedManifest:
        case C::duplicatePath:
        case C::unsafePath:
        case C::missingFile:
        case C::byteCountMismatch:
        case C::checksumMismatch:
        case C::duplicateEditionID:
        case C::malformedCorpus:
        case C::invalidCorpus:
        case C::manifestCorpusMismatch:
        case C::undeclaredFile:
        case C::missingCorpusFile:
        case C::multipleCorpusFiles:
            // What exactly failed is not shown.
            return QStringLiteral("자료팩의 파일·해시·본문 검증을 통과하지 못했습니다.");
    }
    return {};
}

}  // namespace

QString message(const Error& error) {
    const auto* packError = error.as<DataPackError>();
    // Errors of other types speak through their own description. The parentheses make the suffix
    // follow either text; without them it would join only the second. Nothing is put in between,
    // so the suffix must bring any space it needs.
    return (packError ? packErrorText(*packError) : error.description()) + kUnchangedSuffix;
}

}  // namespace PagesDoctrinePackImportErrorText

}  // namespace vm
