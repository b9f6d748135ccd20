/*
 * Holds the fixed Korean wording shown when Pages work is refused, fails or ends unconfirmed, from
 * test runs and the clipboard through permission and selection to copy, paste and formatting
 * checks. A copy that failed may simply be tried again, whereas the warnings for a paste already
 * sent ask the user to look at the document first, because a second run could insert the content
 * twice. Constants whose names end in Prefix are openings that need a detail joined on.
 */
#pragma once

#include <QString>

// The transport's user-facing texts, in one place so that every road says the same thing.
namespace vm::PagesMessages {

inline const QString testModeOperation =
    QStringLiteral("테스트 실행에서는 실제 Pages나 클립보드에 접근하지 않습니다.");
inline const QString testModeAccess =
    QStringLiteral("테스트 실행에서는 실제 Pages 문서에 접근하지 않습니다.");
inline const QString busy = QStringLiteral("다른 Pages 작업이 진행 중입니다. 완료된 뒤 다시 시도하세요.");
inline const QString clipboardChanged = QStringLiteral(
    "작업 중 클립보드 내용이 바뀌었습니다. 새로 복사한 내용을 보호하기 위해 작업을 취소했습니다.");
inline const QString clipboardWriteFailed = QStringLiteral("클립보드에 붙여넣을 내용을 준비하지 못했습니다.");
// Promises that nothing was written and the clipboard is unchanged, so it fits only a read that
// fails before any write.
inline const QString clipboardUnreadable = QStringLiteral(
    "클립보드를 가진 다른 프로그램이 응답하지 않아 클립보드를 읽지 못했습니다. "
    "아무것도 쓰지 않았고 클립보드도 그대로입니다.");

inline const QString pagesNotRunning = QStringLiteral("Pages가 실행되어 있지 않습니다.");
inline const QString pagesTwoVersions = QStringLiteral(
    "Pages가 두 가지 버전으로 실행 중입니다. 사용할 문서를 한 버전에서 열고 다른 버전을 닫아 주세요.");
inline const QString accessibilityRequired = QStringLiteral(
    "접근성 권한이 필요합니다. 시스템 설정 → 개인정보 보호 및 보안 → 손쉬운 사용에서 허용하세요.");
// Same request as accessibilityRequired, but it names the program to allow in the settings list.
inline const QString accessibilityRequiredNamed = QStringLiteral(
    "접근성 권한이 필요합니다. 시스템 설정 → 개인정보 보호 및 보안 → 손쉬운 사용에서 Vellumark를 "
    "허용하세요.");
// Stops inside an open parenthesis: the stage comes next, then captureFailureCode with the error,
// and the finished message still needs the closing parenthesis.
inline const QString captureFailurePrefix = QStringLiteral(
    "Pages의 현재 문서와 본문 선택 영역을 확인하지 못했습니다. Pages 본문을 클릭하고 다시 선택하세요. (AX "
    "단계: ");
inline const QString captureFailureCode = QStringLiteral(", 오류: ");

inline const QString selectionChanged = QStringLiteral(
    "Pages 문서, 본문 또는 선택 영역이 바뀌었습니다. 적용을 취소하고 원문을 다시 선택해 주세요.");
inline const QString recordedChanged = QStringLiteral(
    "기록한 Pages 문서나 AI 수정 내용이 바뀌었거나 같은 내용이 여러 곳에 있습니다. 본문을 다시 선택해 "
    "요청하세요.");
inline const QString rangeSelectFailed = QStringLiteral("기록한 AI 수정 범위를 선택하지 못했습니다.");
inline const QString rangeReselectFailed =
    QStringLiteral("기록한 AI 수정 범위를 안전하게 다시 선택하지 못했습니다.");

inline const QString selectFirst = QStringLiteral("Pages에서 복사할 본문을 먼저 선택하세요.");
inline const QString reviewedSelectionChanged =
    QStringLiteral("검토한 Pages 문서나 선택 영역이 바뀌었습니다. 원문을 다시 선택해 주세요.");
inline const QString copyCommandFailed = QStringLiteral("Pages에 복사 명령을 보내지 못했습니다.");
inline const QString copyNotArrived = QStringLiteral("Pages에서 선택 영역을 복사하지 못했습니다.");
inline const QString copyMismatch =
    QStringLiteral("복사한 내용이 선택 영역과 다르거나 다른 복사가 발생했습니다. 다시 선택해 주세요.");

inline const QString nothingToPaste = QStringLiteral("붙여넣을 내용이 비어 있습니다.");
inline const QString pasteCommandFailed = QStringLiteral("Pages에 붙여넣기 명령을 보내지 못했습니다.");
// For content with no text to compare: the command went out, but no automatic check can tell
// whether it arrived.
inline const QString pasteWithoutText = QStringLiteral(
    "서식·이미지·개체 붙여넣기 명령을 보냈습니다. 자동으로 삽입 여부를 확인할 수 없으니 Pages 문서를 "
    "확인하세요. "
    "중복 삽입을 막으려면 바로 재실행하지 마세요.");
inline const QString pasteCheckReadFailedPrefix = QStringLiteral(
    "붙여넣기 명령 뒤 결과 확인에 실패했습니다. 문서를 직접 확인하고 바로 다시 실행하지 마세요. ");
inline const QString pasteTargetChanged = QStringLiteral(
    "붙여넣기 후 Pages 대상이 바뀌어 결과를 확인할 수 없습니다. 문서를 확인하고 다시 실행하지 마세요.");
inline const QString pasteUnconfirmed = QStringLiteral(
    "붙여넣기 결과를 확인하지 못했습니다. 일부 내용이 적용되었을 수 있으니 Pages 문서를 먼저 확인하세요.");
// Tells the user that no success state or AI history was made or switched, so that must be true
// wherever this is shown.
inline const QString formattingUnconfirmedPrefix = QStringLiteral(
    "Pages 본문 변경은 확인됐지만 서식 결과는 확인하지 못했습니다. 자동 성공 상태나 AI 이력은 만들거나 "
    "전환하지 "
    "않았습니다. 문서를 직접 확인하고 같은 작업을 바로 다시 실행하지 마세요. ");
inline const QString noFormatRecord = QStringLiteral("비교할 서식 기록이 없어 AI 이력 작업을 중단했습니다.");
inline const QString formattingChanged =
    QStringLiteral("선택 영역의 글꼴·색상·문단 서식이 바뀌어 AI 이력 작업을 중단했습니다.");

}  // namespace vm::PagesMessages
