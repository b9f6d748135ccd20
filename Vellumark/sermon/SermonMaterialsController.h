#pragma once

#include <QImage>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <optional>

#include "Vellumark/sermon/SermonMaterialsState.h"
#include "Vellumark/sermon/SermonResourcePreparation.h"

namespace vm {

class BibleDisplayState;
class BusyFlags;
class MainQueue;
class PagesBridge;
class StatusLine;
class TemplateLibraryState;

// What the worship-materials actions read and change.
struct SermonMaterialsContext {
    SermonMaterialsState& state;
    SermonResourcePreparation& preparation;
    const BibleDisplayState& display;
    const TemplateLibraryState& templates;
    StatusLine& status;
    BusyFlags& busy;
    PagesBridge& bridge;
    MainQueue& queue;
    SermonDataAccess service;
};

// The worship-materials workspace without its widgets: renders what the person typed or picked,
// shows it in the one preview, copies it, finds and pastes hymn pictures, keeps the template
// chosen per kind and the workspace's translation, and answers the pickers' clicks. Every
// outcome ends in the status line. Insertion of material is `SermonMaterialInsertion`.
// Main thread only.
class SermonMaterialsController : public QObject {
    Q_OBJECT
public:
    // A hymn's picture file and its decoded image.
    struct HymnPicture {
        HymnImageResource resource;
        QImage image;
    };

    static inline const QString kEnterBibleReference = QStringLiteral("성경구절을 입력하세요.");
    static inline const QString kEnterResponsiveReading = QStringLiteral("교독문 번호를 입력하세요.");
    static inline const QString kEnterHymn = QStringLiteral("찬송가 번호를 입력하세요.");

    explicit SermonMaterialsController(SermonMaterialsContext context, QObject* parent = nullptr);

    SermonMaterialsState& state() { return m_.state; }
    const SermonMaterialsContext& context() const { return m_; }

    // --- Resources ----------------------------------------------------------------------
    // The resource behind a kind: the Bible of the workspace's translation, the readings, the hymns.
    SermonDataResource resource(SermonMaterialKind kind) const;
    // The gate in front of preview and insertion: true when the kind's resource is ready;
    // otherwise starts preparing it, says so, and gives false.
    bool continueWhenSermonResourceIsReady(SermonMaterialKind kind);
    // The person's retry of one resource ("다시 시도").
    void retrySermonResource(const SermonDataResource& resource);

    // --- Rendering and the preview -------------------------------------------------------
    // The current input of a kind rendered afresh, with the display settings as they are now.
    Result<RenderedBibleText> sermonMaterial(SermonMaterialKind kind);
    // One line of Bible references in a translation, with the display settings of a typed line
    // (the header's verse opens in full this way too).
    Result<RenderedBibleText> renderedBibleLine(const QString& line, BibleTranslation translation);
    // The name status texts give the material: "개역한글 성경구절", "교독문", "찬송가 가사".
    QString sermonMaterialName(SermonMaterialKind kind) const;
    void previewSermonMaterial(SermonMaterialKind kind);
    // The hymn with its picture when one can be found; true when it was.
    bool showHymnPreview(const QString& text);
    // Shows a Bible passage or reading rendered from the kind's input as the preview.
    void showMaterialPreview(SermonMaterialKind kind, const RenderedBibleText& material, bool renewsScroll);
    // What copying acts on: a church-calendar reading as shown, anything else rendered afresh.
    Result<RenderedBibleText> materialForCurrentSermonPreview(SermonMaterialKind kind);
    void copySermonPreview();
    void dismissSermonPreview();
    // Empties the preview after the translation or the display changed under a Bible preview.
    void clearBiblePreview();

    // --- Hymn pictures --------------------------------------------------------------------
    Result<HymnPicture> resolvedHymnImagePreview();
    void showHymnPreview(const QString& text, const std::optional<HymnImageResource>& resource,
                         const std::optional<QImage>& image);
    // "사진 입력": renders the lyrics, finds the picture, shows both and pastes the picture.
    void insertHymnImage();
    void insertHymnImageResource(const HymnImageResource& resource);
    // "사진 복사": the shown picture onto the clipboard, without touching Pages.
    void copyHymnImagePreview();

    // --- Shared by the two roads into Pages ----------------------------------------------------
    // While an insertion runs another one is refused with the bridge's busy text; true then.
    bool refuseWhileInserting();
    // The end of an insertion: after a hop to the main queue the busy flag drops and the status
    // line shows the failure or `successStatus`.
    std::function<void(VoidResult)> insertionCompletion(const QString& successStatus);

    // --- Templates, translation and display ------------------------------------------------
    // Restores the template of each kind from its stored string, when the library still has it.
    void restoreSermonTemplateSelections();
    static std::optional<QUuid> restoredTemplateID(const QString& stored, const QSet<QUuid>& availableIDs);
    // The template picker's binding: reads the kind's template, and a choice is used and stored.
    std::optional<QUuid> sermonTemplateID(SermonMaterialKind kind) const;
    void setSermonTemplateID(SermonMaterialKind kind, const std::optional<QUuid>& id);
    // The translation picker's choice; everything that depends on the translation follows.
    void selectBibleTranslation(BibleTranslation translation);
    // Fills the Bible picker's books for the workspace's translation, once its Bible is ready.
    void loadBibleQuickBooks();
    void resetBibleQuickSelection(bool clearInput);
    // Renders a shown Bible preview again after a display setting changed.
    void refreshVisibleBiblePreviewAfterDisplaySettingChange();

    // --- Quick pickers ----------------------------------------------------------------------
    // The numbers of the loaded readings and hymns, ascending; empty while not loaded or when the
    // service is unavailable.
    QList<qint64> responsiveReadingNumbers() const;
    QList<qint64> hymnNumbers() const;
    bool isResponsiveReadingQuickNumberSelected(qint64 number) const;
    bool isHymnQuickNumberSelected(qint64 number) const;
    QList<HymnQuickPage> hymnQuickPages() const;
    QList<qint64> visibleHymnQuickNumbers() const;
    QList<BibleQuickBook> visibleBibleQuickBooks() const;
    QList<QList<BibleQuickBook>> bibleQuickBookRows() const;
    std::optional<BibleQuickBook> selectedBibleQuickBook() const;
    // A number tile: the query into the input, then its preview.
    void selectResponsiveReadingQuickNumber(qint64 number);
    void selectHymnQuickNumber(qint64 number);
    void selectHymnQuickRange(qint64 start);
    void selectBibleQuickTestament(BibleTestament testament);
    void selectBibleQuickBook(const BibleQuickBook& book);
    void selectBibleQuickChapter(qint64 chapter);
    void selectBibleQuickVerse(qint64 verse, qint64 chapter);
    void updateBibleReferenceFromQuickSelection();

private:
    void fail(const Error& error);
    Result<RenderedBibleText> renderedBibleLine(SermonDataService& service, const QString& line,
                                                BibleTranslation translation);
    // The translation a preview of the kind names: the workspace's for a Bible, none otherwise.
    std::optional<BibleTranslation> previewTranslation(SermonMaterialKind kind) const;
    void applyQuickSelection(const BibleQuickSelection& selection);
    BibleQuickSelection quickSelection() const;

    SermonMaterialsContext m_;
};

}  // namespace vm
