/*
 * Turns the typed number or reference of a worship material into rendered text and carries it on
 * to the preview, the clipboard or Pages. A preview request passes the resource gate, is rendered
 * by `sermonMaterial`, and is stored in the shared state together with the input it came from.
 * Errors travel back as `Result` values and reach the status line through `fail`. Resource
 * preparation and pasting answer later through callbacks, which hold a `QPointer` and compare the
 * translation again where it matters. The busy flag must be tested before a picture insertion
 * begins, and `insertionCompletion` drops it at the end.
 */
#include "Vellumark/sermon/SermonMaterialsController.h"

#include <QPointer>
#include <QRegularExpression>

#include "Vellumark/common/StatusLine.h"
#include "Vellumark/pages/PagesBridge.h"
#include "Vellumark/sermon/BibleDisplayState.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/core/MainQueue.h"

namespace vm {

namespace {

// Far above any hymn picture; the bound only keeps a wrong file from being read without end.
constexpr qint64 kMaximumPictureBytes = qint64(1) << 30;

// Whitespace alone counts as blank, so a field holding two spaces gets the prompt to type
// something instead of a failed lookup.
bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

// Wraps readings and lyrics in the Bible type with no verse ranges and no notices, so preview and
// copy handle each kind through one type.
RenderedBibleText plainMaterial(const QString& text) {
    return RenderedBibleText{text, {}, {}, false};
}

QString number(qint64 value) {
    return QString::number(value);
}

}  // namespace

// The context holds references to everything but the service accessor, so the referenced objects
// must outlive this controller.
SermonMaterialsController::SermonMaterialsController(SermonMaterialsContext context, QObject* parent)
    : QObject(parent), m_(std::move(context)) {}

// Writes the status line and nothing else. A caller that also has to clear a picture or drop the
// busy flag does so before calling it.
void SermonMaterialsController::fail(const Error& error) {
    m_.status.setStatus(QStringLiteral("❌ ") + error.description());
}

// --- Resources ---------------------------------------------------------------------------

SermonDataResource SermonMaterialsController::resource(SermonMaterialKind kind) const {
    // Hymns leave the switch and use the return below it, so a kind added without its own case
    // would be treated as a hymn here.
    switch (kind) {
        case SermonMaterialKind::bible:
            // The Bible resource depends on the chosen translation, so a value obtained before a
            // translation change names the earlier Bible.
            return SermonDataResource::bible(m_.state.bibleTranslation());
        case SermonMaterialKind::responsiveReading:
            return SermonDataResource::responsiveReadings();
        case SermonMaterialKind::hymn:
            break;
    }
    return SermonDataResource::hymns();
}

bool SermonMaterialsController::continueWhenSermonResourceIsReady(SermonMaterialKind kind) {
    const SermonDataResource needed = resource(kind);
    if (m_.preparation.sermonResourcePreparationState(needed).kind ==
        SermonResourcePreparationState::Kind::ready)
        return true;
    // No callback is passed, so the refused action does not resume by itself; the status text asks
    // the person to press again once preparation is done.
    m_.preparation.prepareSermonResource(needed, false);
    m_.status.setStatus(needed.displayName() +
                        QStringLiteral(" 자료를 준비하고 있습니다. 완료 후 다시 눌러 주세요."));
    return false;
}

void SermonMaterialsController::retrySermonResource(const SermonDataResource& retried) {
    // The pointer turns null when the controller is destroyed, so an answer arriving after that
    // does nothing.
    QPointer<SermonMaterialsController> self(this);
    m_.preparation.prepareSermonResource(retried, true, [self, retried](VoidResult result) {
        if (!self || !result) return;  // a failure shows in the preparation state
        // Compared when the answer arrives, not when the retry began: if the translation changed
        // meanwhile, the books of the retried Bible are not loaded into the picker.
        if (retried == SermonDataResource::bible(self->m_.state.bibleTranslation()))
            self->loadBibleQuickBooks();
        self->m_.status.setStatus(QStringLiteral("✅ ") + retried.displayName() +
                                  QStringLiteral(" 자료를 다시 준비했습니다."));
    });
}

// --- Rendering and the preview -------------------------------------------------------------

Result<RenderedBibleText> SermonMaterialsController::sermonMaterial(SermonMaterialKind kind) {
    const SharedSermonDataService& shared = m_.service();
    if (!shared) return std::unexpected(shared.error());
    SermonDataService& service = **shared;
    // Read from the state at the time of the call, so the result follows the field as it is now,
    // not the text behind the shown preview.
    const QString input = m_.state.input(kind);
    switch (kind) {
        case SermonMaterialKind::responsiveReading: {
            // The prompt is returned before any lookup, but after the service check: with the
            // service unavailable its error is given even for a blank field.
            if (isBlank(input)) return std::unexpected(sermonLookupError(kEnterResponsiveReading));
            auto text = service.responsiveReadingText(input);
            if (!text) return std::unexpected(text.error());
            return plainMaterial(*text);
        }
        case SermonMaterialKind::hymn: {
            if (isBlank(input)) return std::unexpected(sermonLookupError(kEnterHymn));
            auto text = service.hymnText(input);
            if (!text) return std::unexpected(text.error());
            return plainMaterial(*text);
        }
        case SermonMaterialKind::bible:
            break;
    }
    if (isBlank(input)) return std::unexpected(sermonLookupError(kEnterBibleReference));
    // Each character is a separator of its own, so a Windows line end splits twice and leaves an
    // empty piece. Two references with "\r\n\r\n" between them give five pieces, three of them
    // empty, and the loop skips those.
    static const QRegularExpression lineBreaks(
        QStringLiteral("[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    QList<RenderedBibleText> passages;
    for (const QString& piece : input.split(lineBreaks)) {
        const QString line = piece.trimmed();
        if (line.isEmpty()) continue;
        auto passage = renderedBibleLine(service, line, m_.state.bibleTranslation());
        // One failing line fails the whole input; passages already rendered are dropped, so a
        // partial text is never returned.
        if (!passage) return std::unexpected(passage.error());
        passages.append(std::move(*passage));
    }
    // The blank check above ensures that at least one line held text, so the list is not empty
    // here.
    return SermonMaterialCombination::combine(passages);
}

// For callers that have no service at hand. `sermonMaterial` uses the other overload, so input of
// many lines fetches and checks the service once.
Result<RenderedBibleText> SermonMaterialsController::renderedBibleLine(const QString& line,
                                                                       BibleTranslation translation) {
    const SharedSermonDataService& shared = m_.service();
    if (!shared) return std::unexpected(shared.error());
    return renderedBibleLine(**shared, line, translation);
}

Result<RenderedBibleText> SermonMaterialsController::renderedBibleLine(SermonDataService& service,
                                                                       const QString& line,
                                                                       BibleTranslation translation) {
    // The settings are read for every line, as they are at that moment.
    const BibleDisplayState& display = m_.display;
    // The styles are stored as raw values. One that matches no known style falls back to the full
    // reference, the verse list or the verse suffix, so an unknown setting does not stop
    // rendering.
    return service.renderedBibleText(
        line, translation,
        bibleReferenceDisplayStyleFromRawValue(display.bibleReferenceDisplayStyleRawValue())
            .value_or(BibleReferenceDisplayStyle::full),
        display.bibleReferenceIncludesTranslation(),
        bibleBodyDisplayStyleFromRawValue(display.bibleBodyDisplayStyleRawValue())
            .value_or(BibleBodyDisplayStyle::verseList),
        display.bibleContinuousTextShowsVerseNumbers(),
        bibleContinuousVerseNumberStyleFromRawValue(display.bibleContinuousVerseNumberStyleRawValue())
            .value_or(BibleContinuousVerseNumberStyle::verseSuffix));
}

QString SermonMaterialsController::sermonMaterialName(SermonMaterialKind kind) const {
    switch (kind) {
        case SermonMaterialKind::bible:
            // Names the translation chosen at the time of the call, so this text must be built
            // before the translation can change if it is to describe an earlier rendering.
            return rawValue(m_.state.bibleTranslation()) + QStringLiteral(" 성경구절");
        case SermonMaterialKind::responsiveReading:
            return QStringLiteral("교독문");
        case SermonMaterialKind::hymn:
            break;
    }
    return QStringLiteral("찬송가 가사");
}

void SermonMaterialsController::previewSermonMaterial(SermonMaterialKind kind) {
    if (!continueWhenSermonResourceIsReady(kind)) return;
    const auto material = sermonMaterial(kind);
    // A failed rendering returns before the state is touched, so the preview shown earlier stays
    // in place.
    if (!material) return fail(material.error());
    // Hymns part ways here because their preview includes a picture, while `showMaterialPreview`
    // clears the picture.
    if (kind == SermonMaterialKind::hymn) {
        m_.status.setStatus(
            showHymnPreview(material->text)
                ? QStringLiteral("✅ 찬송가 가사와 사진 자료를 찾았습니다.")
                : QStringLiteral(
                      "⚠️ 찬송가 가사는 찾았지만 사진을 불러오지 못했습니다."));
        return;
    }
    showMaterialPreview(kind, *material, true);
    m_.status.setStatus(QStringLiteral("✅ ") + sermonMaterialName(kind) +
                        QStringLiteral(" 자료를 찾았습니다."));
}

bool SermonMaterialsController::showHymnPreview(const QString& text) {
    const auto picture = resolvedHymnImagePreview();
    // A missing picture does not fail the preview: the lyrics are shown, the picture of an earlier
    // hymn is cleared, and false lets the caller choose the warning text.
    if (!picture) {
        showHymnPreview(text, std::nullopt, std::nullopt);
        return false;
    }
    showHymnPreview(text, picture->resource, picture->image);
    return true;
}

void SermonMaterialsController::showMaterialPreview(SermonMaterialKind kind,
                                                    const RenderedBibleText& material, bool renewsScroll) {
    SermonMaterialsState& s = m_.state;
    // The picture fields are separate from the preview text, so without these two lines a Bible
    // passage would appear while the last hymn's picture was still set.
    s.setHymnImagePreview(std::nullopt);
    s.setHymnPreviewImage(std::nullopt);
    s.setPreview(kind, material, previewTranslation(kind), s.input(kind));
    // A fresh identifier makes each request differ from the last, even when the same material is
    // shown twice. The refresh after a display change passes false and leaves the request as it
    // was.
    if (renewsScroll) s.setSermonPreviewScrollRequest(QUuid::createUuid());
}

std::optional<BibleTranslation> SermonMaterialsController::previewTranslation(SermonMaterialKind kind) const {
    if (kind != SermonMaterialKind::bible) return std::nullopt;
    return m_.state.bibleTranslation();
}

Result<RenderedBibleText> SermonMaterialsController::materialForCurrentSermonPreview(
    SermonMaterialKind kind) {
    const SermonMaterialsState& s = m_.state;
    // A calendar reading is rebuilt from what the state shows, with its verse ranges and notices.
    // Rendering afresh would use the typed reference, which may be a different passage.
    if (kind == SermonMaterialKind::bible && s.sermonPreviewIsChurchCalendarReading())
        return RenderedBibleText{s.sermonPreviewText(), s.sermonPreviewBibleVerseNumberRanges(),
                                 s.sermonPreviewBibleContentQualityNotices(), false};
    return sermonMaterial(kind);
}

void SermonMaterialsController::copySermonPreview() {
    SermonMaterialsState& s = m_.state;
    // With nothing shown there is nothing to copy, and the status line keeps its last message.
    if (s.sermonPreviewText().isEmpty() || !s.sermonPreviewKind()) return;
    const SermonMaterialKind kind = *s.sermonPreviewKind();
    const auto material = materialForCurrentSermonPreview(kind);
    if (!material) return fail(material.error());

    const bool calendarReading =
        kind == SermonMaterialKind::bible && s.sermonPreviewIsChurchCalendarReading();
    // Lyrics of another hymn take that hymn's picture along, so the card never pairs the new
    // lyrics with the old number, title and picture.
    const bool otherHymn = kind == SermonMaterialKind::hymn && material->text != s.sermonPreviewText();
    // Both flags above are settled before these setters run, because `otherHymn` compares the new
    // lyrics with the preview text that is about to be replaced.
    if (calendarReading) {
        // Written field by field, because `setPreview` also takes the current input and
        // translation, which need not be those of the calendar reading.
        s.setSermonPreviewText(material->text);
        s.setSermonPreviewBibleVerseNumberRanges(material->continuousVerseNumberRanges);
        s.setSermonPreviewBibleContentQualityNotices(material->contentQualityNotices);
    } else {
        s.setPreview(kind, *material, previewTranslation(kind), s.input(kind));
    }
    // The picture file is read again only when the lyrics differ. If no picture is found, both
    // fields become empty and the lyrics are still copied.
    if (otherHymn) {
        const auto picture = resolvedHymnImagePreview();
        s.setHymnImagePreview(picture ? std::optional(picture->resource) : std::nullopt);
        s.setHymnPreviewImage(picture ? std::optional(picture->image) : std::nullopt);
    }
    // Asked after the preview was updated, so the answer concerns the material about to be copied.
    // A refusal leaves the refreshed preview on screen and the clipboard as it was.
    if (!s.sermonPreviewAllowsExport()) {
        m_.status.setStatus(QStringLiteral(
            "⚠️ 본문 상태 확인이 필요한 미리보기는 복사할 수 없습니다."));
        return;
    }
    // Through the bridge's gate: a copy never replaces what a running insertion pastes.
    const VoidResult copied = m_.bridge.copyPlainText(material->text);
    if (!copied) return fail(copied.error());
    m_.status.setStatus(QStringLiteral("✅ 설교작성 도우미의 미리보기를 복사했습니다."));
}

// Leaves the hymn picture fields alone; `dismissSermonPreview` clears those as well.
void SermonMaterialsController::clearBiblePreview() {
    m_.state.setPreview(std::nullopt, {}, std::nullopt, std::nullopt);
}

void SermonMaterialsController::dismissSermonPreview() {
    clearBiblePreview();
    m_.state.setHymnImagePreview(std::nullopt);
    m_.state.setHymnPreviewImage(std::nullopt);
    m_.status.setStatus(QStringLiteral("미리보기를 닫았습니다."));
}

// --- Hymn pictures ------------------------------------------------------------------------------

Result<SermonMaterialsController::HymnPicture> SermonMaterialsController::resolvedHymnImagePreview() {
    const QString input = m_.state.hymnInput();
    if (isBlank(input)) return std::unexpected(sermonLookupError(kEnterHymn));
    const SharedSermonDataService& shared = m_.service();
    if (!shared) return std::unexpected(shared.error());
    auto resource = (*shared)->hymnImageResource(input);
    if (!resource) return std::unexpected(resource.error());
    // The limit is 1 shifted left by 30, which is 1,073,741,824 bytes.
    const auto bytes = Files::readRegularFile(resource->url, kMaximumPictureBytes);
    QImage image;
    // Decoding is tried only when the bytes were read. An unreadable file and one that is no
    // picture give the same message, so a returned `HymnPicture` has a decoded image.
    if (!bytes || !image.loadFromData(*bytes)) {
        return std::unexpected(sermonLookupError(QStringLiteral("찬송가 ") + number(resource->number) +
                                                 QStringLiteral("장 사진 파일을 열지 못했습니다.")));
    }
    return HymnPicture{*resource, image};
}

void SermonMaterialsController::showHymnPreview(const QString& text,
                                                const std::optional<HymnImageResource>& resource,
                                                const std::optional<QImage>& image) {
    SermonMaterialsState& s = m_.state;
    // Resource and image are set as a pair: callers pass both or neither, so the number, title and
    // picture belong to one hymn.
    s.setHymnImagePreview(resource);
    s.setHymnPreviewImage(image);
    s.setPreview(SermonMaterialKind::hymn, plainMaterial(text), std::nullopt, s.hymnInput());
    s.setSermonPreviewScrollRequest(QUuid::createUuid());
}

bool SermonMaterialsController::refuseWhileInserting() {
    // Callers must stop when this returns true, before they change the preview or the flag.
    if (!m_.busy.isSermonInserting()) return false;
    // The flag belongs to the insertion under way: neither it nor the preview is touched.
    m_.status.setStatus(QStringLiteral("❌ ") + PagesMessages::busy);
    return true;
}

void SermonMaterialsController::insertHymnImage() {
    // Comes first because the steps below replace the preview and write the busy flag, both of
    // which a running insertion still needs.
    if (refuseWhileInserting()) return;
    if (!continueWhenSermonResourceIsReady(SermonMaterialKind::hymn)) return;
    const auto lyrics = sermonMaterial(SermonMaterialKind::hymn);
    // An error in the lyrics is carried over into the picture's result, so one branch below
    // handles both failures and no file is read when the lyrics were not found.
    const auto picture =
        lyrics ? resolvedHymnImagePreview() : Result<HymnPicture>(std::unexpected(lyrics.error()));
    if (!picture) {
        m_.state.setHymnImagePreview(std::nullopt);
        m_.state.setHymnPreviewImage(std::nullopt);
        m_.busy.setIsSermonInserting(false);
        return fail(picture.error());
    }
    // A picture is looked up only when the lyrics were found, so both results hold a value from
    // here on.
    showHymnPreview(lyrics->text, picture->resource, picture->image);
    insertHymnImageResource(picture->resource);
}

// Sets the busy flag without testing it, so a caller has to go through `refuseWhileInserting`
// first, as `insertHymnImage` does.
void SermonMaterialsController::insertHymnImageResource(const HymnImageResource& resource) {
    m_.busy.setIsSermonInserting(true);
    m_.status.setStatus(QStringLiteral("Pages에 찬송가 ") + number(resource.number) +
                        QStringLiteral("장 사진을 입력하는 중…"));
    // Built before the pasteboard items so that failing to make them and the bridge's answer leave
    // by the same exit, which drops the busy flag.
    auto completion = insertionCompletion(QStringLiteral("✅ 찬송가 ") + number(resource.number) +
                                          QStringLiteral("장 사진을 Pages에 입력했습니다."));
    auto items = PagesBridge::imagePasteboardItems(resource.url);
    if (!items) return completion(std::unexpected(items.error()));
    // A picture is restored sooner than text: there is no text to wait for.
    m_.bridge.paste(*items, 0.9, std::nullopt, std::move(completion));
}

std::function<void(VoidResult)> SermonMaterialsController::insertionCompletion(const QString& successStatus) {
    QPointer<SermonMaterialsController> self(this);
    return [self, successStatus](VoidResult result) {
        if (!self) return;
        // Whatever thread the bridge answers on, view state changes on a later main-loop turn.
        self->m_.queue.post(
            [self, successStatus, result] {
                // Dropped before the result is examined, so a failed insertion also lets the
                // person try again.
                self->m_.busy.setIsSermonInserting(false);
                if (!result) return self->fail(result.error());
                self->m_.status.setStatus(successStatus);
            },
            self);
    };
}

void SermonMaterialsController::copyHymnImagePreview() {
    // Copies the picture being shown, not the one the input names, so typing another number
    // without previewing it changes nothing here.
    const std::optional<HymnImageResource> shown = m_.state.hymnImagePreview();
    if (!shown) return;
    const VoidResult copied = m_.bridge.copyImage(shown->url);
    if (!copied) return fail(copied.error());
    m_.status.setStatus(QStringLiteral("✅ 찬송가 ") + number(shown->number) +
                        QStringLiteral("장 사진을 복사했습니다."));
}

// --- Templates, translation and display -----------------------------------------------------------

std::optional<QUuid> SermonMaterialsController::restoredTemplateID(const QString& stored,
                                                                   const QSet<QUuid>& availableIDs) {
    // Text that is no identifier and an identifier missing from the library both give no template.
    const std::optional<QUuid> id = parseUuid(stored);
    if (!id || !availableIDs.contains(*id)) return std::nullopt;
    return id;
}

void SermonMaterialsController::restoreSermonTemplateSelections() {
    // Identifiers are gathered from every folder before any kind is restored. If the library has
    // no templates yet, each kind ends up without one, and calling this again after loading
    // restores them from the kept strings.
    QSet<QUuid> ids;
    for (const TemplateFolder& folder : m_.templates.folders())
        for (const SavedTemplate& saved : folder.templates) ids.insert(saved.id);
    // The stored strings stay as they are: a choice whose template is gone is kept, not used.
    for (SermonMaterialKind kind : allSermonMaterialKinds())
        m_.state.setTemplateID(kind, restoredTemplateID(m_.state.storedTemplateID(kind), ids));
}

std::optional<QUuid> SermonMaterialsController::sermonTemplateID(SermonMaterialKind kind) const {
    return m_.state.templateID(kind);
}

void SermonMaterialsController::setSermonTemplateID(SermonMaterialKind kind, const std::optional<QUuid>& id) {
    m_.state.setTemplateID(kind, id);
    // Choice and stored string change together here, unlike in the restore above. Choosing no
    // template stores an empty string.
    m_.state.setStoredTemplateID(kind, id ? uuidString(*id) : QString());
}

void SermonMaterialsController::selectBibleTranslation(BibleTranslation translation) {
    SermonMaterialsState& s = m_.state;
    if (s.bibleTranslation() == translation) return;
    // Must be read before the changes below, since the Bible preview is cleared further down and
    // the closing status text depends on whether one was shown.
    const bool previewShown =
        s.sermonPreviewKind() == SermonMaterialKind::bible && !s.sermonPreviewText().isEmpty();
    // Set before preparation starts, because the callback compares the state's translation with
    // the one it was started for.
    s.setBibleTranslation(translation);
    // A translation may not offer the testament now selected; the picker then falls back to the
    // Old Testament.
    if (!quickPickerTestaments(translation).contains(s.selectedBibleQuickTestament()))
        s.setSelectedBibleQuickTestament(BibleTestament::old);
    // Keeps the typed reference, so the same passage can be previewed in the new translation.
    resetBibleQuickSelection(false);
    // Empties the picker at once, so books of the previous translation cannot be picked while the
    // new Bible is being prepared.
    s.setBibleQuickBooks({});
    QPointer<SermonMaterialsController> self(this);
    m_.preparation.prepareSermonResource(
        SermonDataResource::bible(translation), false, [self, translation](VoidResult result) {
            // After two quick choices, first A and then B, the answer for A finds B in the state
            // and is ignored, so only the books of B are loaded.
            if (self && result && self->m_.state.bibleTranslation() == translation)
                self->loadBibleQuickBooks();
        });
    // A calendar reading in the preview goes too: it was shown in the old translation.
    if (s.sermonPreviewKind() == SermonMaterialKind::bible) clearBiblePreview();
    const QString name = rawValue(translation);
    m_.status.setStatus(
        previewShown ? QStringLiteral("✅ ") + name +
                           QStringLiteral("을 선택했습니다. 번역본이 바뀌어 미리보기를 비웠습니다.")
                     : QStringLiteral("✅ 성경 번역본을 ") + name + QStringLiteral("으로 선택했습니다."));
}

void SermonMaterialsController::loadBibleQuickBooks() {
    const BibleTranslation translation = m_.state.bibleTranslation();
    const SermonDataResource bible = SermonDataResource::bible(translation);
    // When the Bible is not ready, this call fills nothing and leaves the work to a second call
    // made after preparation. A failed preparation does not call back in, so the two cannot loop
    // on an error.
    if (m_.preparation.sermonResourcePreparationState(bible).kind !=
        SermonResourcePreparationState::Kind::ready) {
        QPointer<SermonMaterialsController> self(this);
        m_.preparation.prepareSermonResource(bible, false, [self, translation](VoidResult result) {
            if (self && result && self->m_.state.bibleTranslation() == translation)
                self->loadBibleQuickBooks();
        });
        return;
    }
    const SharedSermonDataService& shared = m_.service();
    const Result<QList<BibleQuickBook>> books =
        shared ? (*shared)->bibleQuickBooks(translation) : std::unexpected(shared.error());
    if (!books) {
        // Emptied on failure so that the picker does not keep books from an earlier load.
        m_.state.setBibleQuickBooks({});
        m_.status.setStatus(QStringLiteral("❌ 성경 선택 버튼을 불러오지 못했습니다: ") +
                            books.error().description());
        return;
    }
    m_.state.setBibleQuickBooks(*books);
}

// Clears book, chapters and verses together, since chapters and verses mean nothing without their
// book. A translation change passes false to keep the typed reference; a testament change passes
// true.
void SermonMaterialsController::resetBibleQuickSelection(bool clearInput) {
    static const std::optional<QString> noBook;  // g++ 12 warns falsely on a temporary here
    m_.state.setSelectedBibleQuickBookID(noBook);
    m_.state.setSelectedBibleQuickChapters({});
    m_.state.setSelectedBibleQuickVerseRanges({});
    if (clearInput) m_.state.setBibleReferenceInput({});
}

void SermonMaterialsController::refreshVisibleBiblePreviewAfterDisplaySettingChange() {
    SermonMaterialsState& s = m_.state;
    // An empty preview has no kind and so differs from `bible` as well, which means nothing is
    // rendered or reported for it.
    if (s.sermonPreviewKind() != SermonMaterialKind::bible) return;
    // Rendering again would replace the reading with whatever the reference field holds, so it
    // keeps its old layout and the status line says so.
    if (s.sermonPreviewIsChurchCalendarReading()) {
        m_.status.setStatus(QStringLiteral("교회력에서 선택한 읽기 범위는 그대로 유지했습니다."));
        return;
    }
    const auto material = sermonMaterial(SermonMaterialKind::bible);
    if (!material) {
        // The field may have been edited since the preview was made and no longer render. The old
        // text is removed, as it would show a layout that is no longer selected.
        clearBiblePreview();
        m_.status.setStatus(QStringLiteral(
            "⚠️ 성경 본문 배치가 바뀌어 기존 미리보기를 비웠습니다."));
        return;
    }
    // Passing false leaves the scroll request unchanged, since the same kind of material is only
    // laid out again.
    showMaterialPreview(SermonMaterialKind::bible, *material, false);
    m_.status.setStatus(QStringLiteral("✅ 변경한 성경 본문 배치를 미리보기에 반영했습니다."));
}

}  // namespace vm
