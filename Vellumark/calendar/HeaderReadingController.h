#pragma once

#include <QObject>
#include <functional>
#include <optional>

#include "DividaRazaderoRav/CCSnapshot.h"
#include "Vellumark/calendar/CalendarHeaderState.h"
#include "Vellumark/calendar/HeaderBibleReading.h"
#include "Vellumark/calendar/TopReadingPanelInputs.h"
#include "Vellumark/sermon/SermonResourcePreparation.h"
#include "suitekit/OrvelTopReading.h"

namespace vm {

class PagesChurchCalendar;
class PreferenceStore;
class SermonMaterialsController;
class SermonMaterialsState;
class ShellState;
class StatusLine;

// What the header's reading actions read and change.
struct HeaderReadingContext {
    CalendarHeaderState& header;
    SermonMaterialsState& materials;
    // Renders a passage with the display settings a typed Bible line uses.
    SermonMaterialsController& materialsController;
    ShellState& shell;
    SermonResourcePreparation& preparation;
    StatusLine& status;
    PreferenceStore& preferences;
    SermonDataAccess service;
    // The window's calendar; none before the session made it.
    std::function<PagesChurchCalendar*()> churchCalendar;
    // The canned header reading of test mode, decided once per process.
    std::optional<HeaderBibleTopReadingUITestFixture> fixture;
    // Test mode: no pack import from the header.
    bool isTesting = false;
    // Installs a chosen pack file; answers on the main thread, after the install was announced.
    std::function<void(const QString& packPath, std::function<void(VoidResult)>)> installPack;
    // A whole number from 0 up to (not including) `count`, uniformly; the system's source
    // unless a test gives its own.
    std::function<qsizetype(qsizetype count)> randomIndex;
};

// The verse panel of the header as the header wires it: the lectionary reading when the
// calendar is on in lectionary mode, "오늘의 말씀" otherwise.
struct HeaderBibleVersePanel {
    static inline const QString kLectionaryIdentifier = QStringLiteral("church-calendar-top-reading");
    static inline const QString kTodayIdentifier = QStringLiteral("header-top-reading");
    static inline const QString kLectionaryToolTip = QStringLiteral("선택 성서일과를 확인하고 전체 읽기를 엽니다.");

    bool isLectionary = false;
    QString identifier;
    QString toolTip;  // empty for "오늘의 말씀"
    TopReadingPanelInputs inputs;
};

// The header's reading without widgets: the "오늘의 말씀" verse (loading it in the header
// translation, another verse, the translation choice, the full reading, a pack import from the
// header), the lectionary panel's snapshot, its full reading and retry, and the panel's wiring.
// Late results are dropped by request identifiers. Main thread only.
class HeaderReadingController : public QObject {
    Q_OBJECT
public:
    static inline const QString kTodayTitle = QStringLiteral("오늘의 말씀");
    static inline const QString kShownSuffix = QStringLiteral(" 본문을 표시했습니다.");
    static inline const QString kVerseNotFoundSuffix =
        QStringLiteral("에서 이 구절을 열지 못했어요. 오르벨팩 자료를 확인해 주세요.");
    static inline const QString kBibleDataNeeded =
        QStringLiteral("성경 본문 자료가 필요합니다. 설정에서 오르벨팩을 가져와 주세요.");
    static inline const QString kFullReadingFailed = QStringLiteral("❌ 상단 말씀의 전체 읽기를 열지 못했습니다: ");
    static inline const QString kFullReadingOpened = QStringLiteral("✅ 상단 말씀의 전체 읽기를 열었습니다.");
    static inline const QString kPackAdded = QStringLiteral("✅ 오르벨팩 역본을 추가했습니다.");
    static inline const QString kPackImportFailed = QStringLiteral("오르벨팩을 가져오지 못했습니다. ");
    static inline const QString kNoHeaderText = QStringLiteral("표시할 말씀 본문이 없습니다.");

    static inline const QString kReadingUnusable = QStringLiteral("선택한 교회력 읽기 범위를 사용할 수 없습니다.");
    static inline const QString kFirstVerseBlank = QStringLiteral("선택한 교회력 읽기에 표시할 본문이 없습니다.");
    static inline const QString kLectionaryTitle = QStringLiteral("선택 성서일과");
    static inline const QString kFallbackFullReadingID = QStringLiteral("church-calendar-reading");
    static inline const QString kReadingNotReady = QStringLiteral("교회력 읽기 범위를 준비하지 못했습니다.");
    static inline const QString kReadingPreparing = QStringLiteral("교회력 읽기를 준비하고 있습니다.");
    static inline const QString kReadingCancelled = QStringLiteral("교회력 읽기 준비를 취소했습니다.");
    static inline const QString kReadingPreparationFailed =
        QStringLiteral("❌ 교회력 읽기 자료를 준비하지 못했습니다: ");
    static inline const QString kReadingOpenFailed = QStringLiteral("❌ 교회력 읽기를 열지 못했습니다: ");
    static inline const QString kReadingBlocked =
        QStringLiteral("⚠️ 교회력 읽기에 상태 확인이 필요한 본문이 있어 Pages 입력을 막았습니다.");
    static inline const QString kReadingOpened = QStringLiteral("✅ 교회력 읽기를 펼쳤습니다.");

    explicit HeaderReadingController(HeaderReadingContext context, QObject* parent = nullptr);

    const HeaderReadingContext& context() const { return m_; }
    PagesChurchCalendar* churchCalendar() const { return m_.churchCalendar ? m_.churchCalendar() : nullptr; }

    // --- "오늘의 말씀" -------------------------------------------------------------------------
    // The stored choice when it names an installed translation, else 개역한글.
    BibleTranslation headerBibleTranslation() const;
    // The reading of the last launch, or the fallback (at the view's creation).
    void loadHeaderBibleReading();
    // Shows the test fixture's canned reading; false when none is current.
    bool applyHeaderBibleTopReadingTestingFixture();
    // Loads the shown verse, or `reference`, in the header translation. A silent load (start,
    // pack import) reports nothing; with `announcesSuccess` or a reference a failure is said.
    void refreshHeaderBibleVerseTranslation(bool announcesSuccess, const std::optional<QString>& reference = {});
    void chooseAnotherHeaderBibleVerse();
    // The panel's and the settings' translation choice: ignored unless installed and new.
    void selectHeaderBibleTranslation(BibleTranslation translation);
    void openHeaderBibleFullReading();
    // The reading rendered in full and shown in the worship-materials preview.
    void showFullHeaderReading(const HeaderBibleReading& reading);
    // A pack file chosen from the header; one at a time, never in test mode.
    void importHeaderBiblePack(const QString& packPath);

    // --- Panels and the lectionary reading ---------------------------------------------------
    OrvelTopReadingSnapshot churchCalendarTopReadingSnapshot(const std::optional<CCSnapshot>& snapshot) const;
    OrvelTopReadingSnapshot headerTopReadingSnapshot() const;
    // Opens the Sunday's whole reading in the worship-materials preview.
    void previewChurchCalendarReading();
    void retryChurchCalendarTopReading();
    // Whether the lectionary panel's retry can help: only the Bible text of a selected reading
    // is read again. A calendar whose files failed is not read again while the program runs,
    // and a verse the Bible's data refuses stays refused.
    bool canRetryChurchCalendarTopReading() const;
    // The full-reading action offered while the first verse cannot be shown but the whole
    // reading has real text; none otherwise.
    TopReadingPanelInputs::Action unavailableChurchCalendarFullReadingAction(
        const OrvelTopReadingSnapshot& topSnapshot, const std::optional<CCSnapshot>& calendarSnapshot);
    // After a calendar refresh: in lectionary mode with a selected reading, the header
    // translation's Bible starts preparing.
    void prepareLectionaryBibleIfSelected();
    // Whether the header shows the lectionary reading rather than "오늘의 말씀".
    bool usesLectionarySource() const;
    // The verse panel's snapshot and actions, as the header hands them over.
    HeaderBibleVersePanel headerBibleVersePanel();

Q_SIGNALS:
    // Something the verse panel shows may have changed.
    void panelChanged();

private:
    void failHeaderVerseLoad(const Error& error, BibleTranslation translation, bool announces);
    void dropStaleReadingRequest(const QUuid& requestID);
    bool readingRequestIsCurrent(const QUuid& requestID, quint64 generation, const CCSelectedReading& reading) const;
    std::optional<CCSnapshot> calendarSnapshot() const;
    SermonDataResource headerBibleResource() const;

    HeaderReadingContext m_;
    // The warning said when a verse could not be opened, until a verse shows: then the status
    // line that still says it goes back to the ready line.
    std::optional<QString> m_verseWarning;
};

}  // namespace vm
