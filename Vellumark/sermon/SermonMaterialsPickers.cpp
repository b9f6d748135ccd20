// The quick pickers' side of the worship-materials controller: what the number and book
// buttons show, and what their clicks change.
#include "Vellumark/sermon/SermonMaterialsController.h"

namespace vm {

// Gives an empty list without writing to the status line, because this only answers what the tiles
// should show.
QList<qint64> SermonMaterialsController::responsiveReadingNumbers() const {
    const SharedSermonDataService& shared = m_.service();
    return shared ? (*shared)->responsiveReadingNumbers() : QList<qint64>();
}

QList<qint64> SermonMaterialsController::hymnNumbers() const {
    const SharedSermonDataService& shared = m_.service();
    return shared ? (*shared)->hymnNumbers() : QList<qint64>();
}

// No selected number is stored: the answer is worked out from the input text, so a typed number
// and a clicked tile are judged alike.
bool SermonMaterialsController::isResponsiveReadingQuickNumberSelected(qint64 number) const {
    return SermonQuickPickers::isQuickNumberSelected(m_.state.responsiveReadingInput(), number);
}

bool SermonMaterialsController::isHymnQuickNumberSelected(qint64 number) const {
    return SermonQuickPickers::isQuickNumberSelected(m_.state.hymnInput(), number);
}

// Worked out from the loaded numbers on each call, so the pages need no refresh of their own when
// hymns become available.
QList<HymnQuickPage> SermonMaterialsController::hymnQuickPages() const {
    return SermonQuickPickers::hymnQuickPages(hymnNumbers());
}

QList<qint64> SermonMaterialsController::visibleHymnQuickNumbers() const {
    return SermonQuickPickers::visibleHymnQuickNumbers(hymnNumbers(), m_.state.selectedHymnQuickRangeStart());
}

QList<BibleQuickBook> SermonMaterialsController::visibleBibleQuickBooks() const {
    return SermonQuickPickers::visibleBibleQuickBooks(m_.state.bibleQuickBooks(),
                                                      m_.state.selectedBibleQuickTestament());
}

QList<QList<BibleQuickBook>> SermonMaterialsController::bibleQuickBookRows() const {
    return SermonQuickPickers::bibleQuickBookRows(visibleBibleQuickBooks());
}

// Searches all loaded books, not just those of the visible testament. The result is empty while
// the list is empty, as it is after a translation change until the new books load.
std::optional<BibleQuickBook> SermonMaterialsController::selectedBibleQuickBook() const {
    return SermonQuickPickers::selectedBibleQuickBook(m_.state.bibleQuickBooks(),
                                                      m_.state.selectedBibleQuickBookID());
}

void SermonMaterialsController::selectResponsiveReadingQuickNumber(qint64 number) {
    // The input has to be set first, because the preview renders whatever the state holds. If the
    // resource is not ready, the number stays in the field for the next press.
    m_.state.setResponsiveReadingInput(SermonQuickPickers::responsiveReadingQuery(number));
    previewSermonMaterial(SermonMaterialKind::responsiveReading);
}

void SermonMaterialsController::selectHymnQuickNumber(qint64 number) {
    m_.state.setHymnInput(SermonQuickPickers::hymnQuery(number));
    previewSermonMaterial(SermonMaterialKind::hymn);
}

void SermonMaterialsController::selectHymnQuickRange(qint64 start) {
    // Changes which tiles are visible; the hymn input and the preview stay as they are.
    m_.state.setSelectedHymnQuickRangeStart(start);
}

void SermonMaterialsController::selectBibleQuickTestament(BibleTestament testament) {
    // Clicking the current testament again keeps the selection. A real change also empties the
    // typed reference, since it clears the book behind it.
    if (m_.state.selectedBibleQuickTestament() == testament) return;
    m_.state.setSelectedBibleQuickTestament(testament);
    resetBibleQuickSelection(true);
}

void SermonMaterialsController::selectBibleQuickBook(const BibleQuickBook& book) {
    // The name serves as the identifier. Picking the same book again is not treated specially, so
    // it clears the chapters and verses too.
    m_.state.setSelectedBibleQuickBookID(book.name);
    m_.state.setSelectedBibleQuickChapters({});
    m_.state.setSelectedBibleQuickVerseRanges({});
    // The field stays empty until a chapter or verse is picked, which is when the reference is
    // written again.
    m_.state.setBibleReferenceInput({});
}

// Returns a snapshot of three separate state fields, so the picker rules can work out a new
// selection before any of them changes.
BibleQuickSelection SermonMaterialsController::quickSelection() const {
    return {m_.state.selectedBibleQuickBookID(), m_.state.selectedBibleQuickChapters(),
            m_.state.selectedBibleQuickVerseRanges()};
}

void SermonMaterialsController::applyQuickSelection(const BibleQuickSelection& selection) {
    // The book is not written back; only chapters and verses are. Both must be stored before the
    // reference is rebuilt, because that step reads the selection from the state again.
    m_.state.setSelectedBibleQuickChapters(selection.chapters);
    m_.state.setSelectedBibleQuickVerseRanges(selection.verseRanges);
    updateBibleReferenceFromQuickSelection();
}

void SermonMaterialsController::selectBibleQuickChapter(qint64 chapter) {
    applyQuickSelection(SermonQuickPickers::selectingChapter(quickSelection(), chapter));
}

// The verse comes before the chapter and both have the same type, so swapped arguments would still
// compile.
void SermonMaterialsController::selectBibleQuickVerse(qint64 verse, qint64 chapter) {
    applyQuickSelection(SermonQuickPickers::selectingVerse(quickSelection(), verse, chapter));
}

void SermonMaterialsController::updateBibleReferenceFromQuickSelection() {
    const std::optional<BibleQuickBook> book = selectedBibleQuickBook();
    // Without a selected book the reference field is left untouched, so text typed by hand is not
    // erased.
    if (!book) return;
    m_.state.setBibleReferenceInput(
        SermonQuickPickers::quickSelectionReference(*book, quickSelection(), m_.state.bibleTranslation()));
}

}  // namespace vm
