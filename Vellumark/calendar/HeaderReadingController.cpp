/*
 * Feeds the header's reading panel and carries out its commands, for either of two sources: the
 * verse of the day or the church calendar's lectionary reading. headerBibleVersePanel picks the
 * source and gathers a snapshot with its actions; changes in the header state, the resource
 * preparation or the translation list emit panelChanged, the cue to ask for it again. The commands
 * share one path: note what was asked, have the Bible data prepared, check in the callback that
 * the request still holds, then look up the text and write it to the shared state. Opening a full
 * reading also fills the sermon materials preview and switches mode.
 */
#include "Vellumark/calendar/HeaderReadingController.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QUuid>
#include <algorithm>

#include "Vellumark/calendar/PagesChurchCalendar.h"
#include "Vellumark/calendar/PagesChurchCalendarBibleProvider.h"
#include "Vellumark/common/ShellState.h"
#include "Vellumark/common/StatusLine.h"
#include "Vellumark/sermon/SermonMaterialsController.h"
#include "Vellumark/sermon/SermonMaterialsState.h"
#include "platform/core/Unicode.h"

namespace vm {

namespace {

using PreparationKind = SermonResourcePreparationState::Kind;
using LookupKind = PagesChurchCalendarBibleLookup::Kind;

// A reading the lectionary panel and its full reading can use: selected, with ranges.
bool isUsableReading(const CCSelectedReading& reading) {
    return reading.status == CCReadingSelectionStatus::selected && !reading.ranges.isEmpty();
}

// The reading's notices once each, in code-point order.
QStringList sortedUniqueNotices(const QStringList& notices) {
    // Notices are compared, and kept, in composed form, so the same Hangul stored composed and
    // decomposed counts as one notice.
    QStringList unique;
    for (const QString& notice : notices) {
        const QString normalized = unicode::nfc(notice);
        if (!unique.contains(normalized)) unique.append(normalized);
    }
    // QString's own order compares UTF-16 units and would put U+1F600, which starts with the unit
    // D83D, before U+FF01. Comparing the UCS-4 forms puts it after.
    std::ranges::sort(unique, [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return unique;
}

}  // namespace

HeaderReadingController::HeaderReadingController(HeaderReadingContext context, QObject* parent)
    : QObject(parent), m_(std::move(context)) {
    // The generator's bound is exclusive and must be above zero, so callers must not ask with a
    // count of 0. A function given in the context replaces this one, which makes the choice
    // predictable.
    if (!m_.randomIndex)
        m_.randomIndex = [](qsizetype count) { return qsizetype(QRandomGenerator::global()->bounded(qint64(count))); };
    connect(&m_.header, &StateSlice::changed, this, &HeaderReadingController::panelChanged);
    connect(&m_.preparation, &SermonResourcePreparation::stateChanged, this,
            &HeaderReadingController::panelChanged);
    // Opening a reading writes several other fields of the materials state. Passing on just this
    // one spares the panel a rebuild for changes it does not show.
    connect(&m_.materials, &StateSlice::changed, this, [this](const QString& field) {
        if (field == QLatin1String("availableBibleTranslations")) Q_EMIT panelChanged();
    });
}

// --- "오늘의 말씀" -----------------------------------------------------------------------------

BibleTranslation HeaderReadingController::headerBibleTranslation() const {
    // Worked out afresh on each call. A chosen translation that is not in the available list is
    // passed over without being erased, so it takes effect again once the list contains it.
    const auto chosen = bibleTranslationFromRawValue(m_.header.headerBibleTranslationRawValue());
    if (chosen && m_.materials.availableBibleTranslations().contains(*chosen)) return *chosen;
    return BibleTranslation::koreanRevised;
}

SermonDataResource HeaderReadingController::headerBibleResource() const {
    return SermonDataResource::bible(headerBibleTranslation());
}

// The available translations must be known before this runs: a stored reading in a translation not
// yet listed is replaced by the fallback verse.
void HeaderReadingController::loadHeaderBibleReading() {
    m_.header.setHeaderBibleReading(
        HeaderBibleReading::initial(m_.preferences, m_.materials.availableBibleTranslations()));
}

// Returns true when a fixture has supplied both the reading and the state, telling the caller to
// load nothing. Without a fixture it changes nothing and returns false.
bool HeaderReadingController::applyHeaderBibleTopReadingTestingFixture() {
    if (!m_.fixture) return false;
    namespace fixture = headerBibleTopReadingUITestFixture;
    m_.header.setHeaderBibleReading(
        {{fixture::kReference, fixture::text(*m_.fixture)}, headerBibleTranslation()});
    m_.header.setHeaderBibleTopReadingState(fixture::state(*m_.fixture));
    return true;
}

// Loads a verse in the current header translation: the given reference, or the one on show when
// none is given. Asking for a particular reference makes a failure visible even if success is to
// stay silent, so picking another verse can warn but does not confirm.
void HeaderReadingController::refreshHeaderBibleVerseTranslation(bool announcesSuccess,
                                                                 const std::optional<QString>& reference) {
    if (applyHeaderBibleTopReadingTestingFixture()) return;
    const BibleTranslation translation = headerBibleTranslation();
    const QString requested = reference.value_or(m_.header.headerBibleReading().verse.reference);
    const bool announces = announcesSuccess || reference.has_value();
    const QUuid requestID = QUuid::createUuid();
    // The latest request owns the load. If a second one starts while the first is being prepared,
    // the first finds a different ID in its callback and stops, so a slow answer cannot replace a
    // newer verse.
    m_.header.setHeaderBibleTranslationRequestID(requestID);
    m_.header.setHeaderBibleNotice(std::nullopt);

    QPointer<HeaderReadingController> self(this);
    m_.preparation.prepareSermonResource(
        SermonDataResource::bible(translation), false,
        [self, requestID, translation, requested, announcesSuccess, announces](VoidResult prepared) {
            if (!self) return;
            CalendarHeaderState& header = self->m_.header;
            // A newer load, or the pack refresh, took over.
            if (header.headerBibleTranslationRequestID() != requestID) return;
            if (self->headerBibleTranslation() != translation) return;
            // Cleared before the outcome is known, so that the panel stops showing an update on
            // failure as well as on success.
            header.setHeaderBibleTranslationRequestID(std::nullopt);
            if (!prepared) return self->failHeaderVerseLoad(prepared.error(), translation, announces);
            // A failed preparation, a missing service and a verse that is not found all end in the
            // same handler, before the reading on show has been touched.
            const SharedSermonDataService& service = self->m_.service();
            if (!service) return self->failHeaderVerseLoad(service.error(), translation, announces);
            const Result<QString> text = (*service)->bibleVerseText(requested, translation);
            if (!text) return self->failHeaderVerseLoad(text.error(), translation, announces);

            const HeaderBibleReading reading{{requested, *text}, translation};
            header.setHeaderBibleReading(reading);
            header.setHeaderBibleTopReadingState(HeaderBibleTopReadingState::ready());
            // Saved only once its text has been found, so a failed load leaves the last good verse
            // for the next launch.
            reading.save(self->m_.preferences);
            // The exchange forgets the warning whatever happens next. The status line is reset
            // only if it still shows that very warning; a message put there since then by other
            // work stays.
            if (const auto warning = std::exchange(self->m_verseWarning, std::nullopt);
                warning && self->m_.status.status() == *warning)
                self->m_.status.setStatus(StatusLine::kInitial);
            if (announcesSuccess)
                self->m_.status.setStatus(QStringLiteral("✅ ") + rawValue(translation) + kShownSuffix);
        });
}

// Puts the chosen translation back in step with the verse still on show. If a reader of 개역한글 picks
// another translation and its load fails, the choice returns to 개역한글, even when no notice is to be
// given.
void HeaderReadingController::failHeaderVerseLoad(const Error& error, BibleTranslation translation,
                                                  bool announces) {
    // A cancelled load says nothing about the data, so the chosen translation stays and no warning
    // appears.
    if (SermonResourcePreparation::isCancellation(error)) return;
    // The header translation falls back to the one the verse on show is in.
    m_.header.setHeaderBibleTranslationRawValue(rawValue(m_.header.headerBibleReading().translation));
    if (!announces) return;
    const QString notice = rawValue(translation) + kVerseNotFoundSuffix;
    m_.header.setHeaderBibleNotice(notice);
    // Remembered word for word, so that a later successful load can recognise its own warning and
    // take it away.
    m_verseWarning = QStringLiteral("⚠️ ") + notice;
    m_.status.setStatus(*m_verseWarning);
}

// Leaves out the verse on show, so that the command asks for a different one. A verse from outside
// the list, such as one stored earlier, leaves the whole list to choose from.
void HeaderReadingController::chooseAnotherHeaderBibleVerse() {
    const QString shown = m_.header.headerBibleReading().verse.reference;
    QStringList candidates;
    for (const QString& reference : headerBibleVerseReferences())
        if (reference != shown) candidates.append(reference);
    if (candidates.isEmpty()) return refreshHeaderBibleVerseTranslation(false, QStringLiteral("시편 23:1"));
    // The index function can come from outside, so its answer is held within the list: with 3
    // candidates, an answer of 3 becomes 2 and -1 becomes 0.
    const qsizetype index = std::clamp<qsizetype>(m_.randomIndex(candidates.size()), 0, candidates.size() - 1);
    refreshHeaderBibleVerseTranslation(false, candidates.at(index));
}

// Compares with the translation in effect, not the stored name. When the stored one is unavailable
// and 개역한글 stands in for it, picking 개역한글 does nothing.
void HeaderReadingController::selectHeaderBibleTranslation(BibleTranslation translation) {
    if (!m_.materials.availableBibleTranslations().contains(translation) || translation == headerBibleTranslation())
        return;
    // Must come before the refresh, which reads the translation back from the header state. If the
    // load fails, the failure handler undoes it.
    m_.header.setHeaderBibleTranslationRawValue(rawValue(translation));
    refreshHeaderBibleVerseTranslation(true);
}

void HeaderReadingController::openHeaderBibleFullReading() {
    // A copy, because the callback compares it with the verse then on show. Its own translation is
    // prepared rather than the chosen one, as the two differ while a new translation is loading.
    const HeaderBibleReading reading = m_.header.headerBibleReading();
    if (m_.fixture) return showFullHeaderReading(reading);
    QPointer<HeaderReadingController> self(this);
    m_.preparation.prepareSermonResource(
        SermonDataResource::bible(reading.translation), false, [self, reading](VoidResult prepared) {
            // If another verse or translation has taken its place meanwhile, the click belonged to
            // something no longer on show and is dropped without a message.
            if (!self || self->m_.header.headerBibleReading() != reading) return;
            // A cancelled preparation (a pack install cancels them all) is no missing data.
            if (!prepared && SermonResourcePreparation::isCancellation(prepared.error())) return;
            if (!prepared) return self->m_.status.setStatus(kBibleDataNeeded);
            self->showFullHeaderReading(reading);
        });
}

// Expects the Bible data to be prepared, except with a fixture, whose text needs no lookup. A
// rendering error returns before the preview or the mode changes, leaving the user where they
// were.
void HeaderReadingController::showFullHeaderReading(const HeaderBibleReading& reading) {
    RenderedBibleText material;
    if (m_.fixture) {
        material.text = headerBibleTopReadingUITestFixture::text(*m_.fixture);
    } else {
        Result<RenderedBibleText> rendered =
            m_.materialsController.renderedBibleLine(reading.verse.reference, reading.translation);
        if (!rendered) return m_.status.setStatus(kFullReadingFailed + rendered.error().description());
        material = std::move(*rendered);
    }
    SermonMaterialsState& materials = m_.materials;
    materials.setSermonMaterialKind(SermonMaterialKind::bible);
    // Not a calendar reading: copying and insertion keep acting on the typed input.
    materials.setPreview(SermonMaterialKind::bible, material, reading.translation, std::nullopt);
    // A fresh ID differs from the last one, so opening the same verse twice still makes a new
    // scroll request.
    materials.setSermonPreviewScrollRequest(QUuid::createUuid());
    m_.shell.setMode(MainMode::sermonMaterials);
    m_.status.setStatus(kFullReadingOpened);
}

void HeaderReadingController::importHeaderBiblePack(const QString& packPath) {
    // One import at a time: a second request during a running one is ignored, as is any request in
    // tests or without an installer.
    if (m_.header.headerBiblePackImporting() || m_.isTesting || !m_.installPack) return;
    // Set before the installer is called, so that a callback run at once still leaves the flag
    // cleared at the end.
    m_.header.setHeaderBiblePackImporting(true);
    QPointer<HeaderReadingController> self(this);
    m_.installPack(packPath, [self](VoidResult installed) {
        if (!self) return;
        if (installed) {
            self->m_.status.setStatus(kPackAdded);
        } else {
            const QString notice = kPackImportFailed + installed.error().description();
            self->m_.header.setHeaderBibleNotice(notice);
            self->m_.status.setStatus(QStringLiteral("⚠️ ") + notice);
        }
        self->m_.header.setHeaderBiblePackImporting(false);
    });
}

// --- Panels ------------------------------------------------------------------------------------

std::optional<CCSnapshot> HeaderReadingController::calendarSnapshot() const {
    const PagesChurchCalendar* calendar = churchCalendar();
    return calendar ? calendar->snapshot() : std::nullopt;
}

// Goes from the calendar to the reading, then the Bible data, then the first verse, and stops at
// the first that is not in order. The order decides what the user reads: a day without a usable
// reading is reported as such even when the Bible data has failed as well.
OrvelTopReadingSnapshot HeaderReadingController::churchCalendarTopReadingSnapshot(
    const std::optional<CCSnapshot>& snapshot) const {
    if (!snapshot) {
        // Without a snapshot, a load error is what tells a calendar that failed from one that is
        // still loading or absent.
        const PagesChurchCalendar* calendar = churchCalendar();
        if (calendar && calendar->loadError()) return OrvelTopReadingSnapshot::failed(*calendar->loadError());
        return OrvelTopReadingSnapshot::preparing();
    }
    const CCSelectedReading& reading = snapshot->reading;
    if (!isUsableReading(reading)) return OrvelTopReadingSnapshot::unavailable(kReadingUnusable);

    const SermonResourcePreparationState prepared = m_.preparation.sermonResourcePreparationState(headerBibleResource());
    if (prepared.kind == PreparationKind::failed) return OrvelTopReadingSnapshot::failed(prepared.failureText);
    // Any state other than ready or failed counts as preparing. The lookup below is therefore not
    // tried on data that is not ready.
    if (prepared.kind != PreparationKind::ready) return OrvelTopReadingSnapshot::preparing();

    const QString translationID = rawValue(headerBibleTranslation());
    const PagesChurchCalendarTopVerseLookup lookup =
        PagesChurchCalendarBibleProvider::resolveTopVerse({translationID, reading.ranges}, m_.service());
    if (lookup.kind == LookupKind::unavailable) return OrvelTopReadingSnapshot::unavailable(lookup.message);
    // A lookup that reports success but brings no verse is treated as failed, which keeps the
    // dereference below valid.
    if (lookup.kind == LookupKind::failed || !lookup.verse) return OrvelTopReadingSnapshot::failed(lookup.message);
    const PagesChurchCalendarTopVerse& verse = *lookup.verse;
    if (verse.material.text.trimmed().isEmpty()) return OrvelTopReadingSnapshot::unavailable(kFirstVerseBlank);

    OrvelTopReadingContent content;
    content.translationID = translationID;
    content.title = reading.bundleName.value_or(kLectionaryTitle);
    content.previewID = verse.identifier.previewID(translationID);
    // Takes the first that is present: the bundle's ID, the original notation, the selected
    // alternative, then a fixed ID. A reading without a bundle ID is thus known by its original
    // notation.
    content.fullReadingID = reading.bundleID.value_or(
        reading.originalNotation.value_or(reading.selectedAlternativeNotation.value_or(kFallbackFullReadingID)));
    // The calendar decides the reading, so there is no other verse to draw.
    content.canChooseAnother = false;
    content.canOpenFullReading = true;
    content.previewText = verse.material.text;
    content.reference = verse.identifier.reference();
    content.translationName = verse.translationName;
    content.readingSize = m_.header.headerTopReadingFontSize();
    return OrvelTopReadingSnapshot::ready(std::move(content));
}

OrvelTopReadingSnapshot HeaderReadingController::headerTopReadingSnapshot() const {
    const HeaderBibleTopReadingState& state = m_.header.headerBibleTopReadingState();
    if (state.kind == HeaderBibleTopReadingState::Kind::preparing) return OrvelTopReadingSnapshot::preparing();
    if (state.kind == HeaderBibleTopReadingState::Kind::failed) return OrvelTopReadingSnapshot::failed(state.message);
    const HeaderBibleReading& reading = m_.header.headerBibleReading();
    // Blank text under a ready state counts as unavailable; the empty fixture arrives here.
    if (reading.verse.text.trimmed().isEmpty()) return OrvelTopReadingSnapshot::unavailable(kNoHeaderText);
    const QString translationName = rawValue(reading.translation);
    // The values are matched by position, so a field added to or moved within the content type
    // changes their meaning here. The name comes from the reading's own translation, not the
    // chosen one, so it matches the text during a change of translation.
    return OrvelTopReadingSnapshot::ready({translationName, kTodayTitle, reading.verse.reference,
                                           reading.verse.reference, true, true, reading.verse.text,
                                           reading.verse.reference, translationName,
                                           m_.header.headerTopReadingFontSize()});
}

// --- The lectionary reading ---------------------------------------------------------------------

bool HeaderReadingController::usesLectionarySource() const {
    const CCSettings& settings = m_.header.churchCalendarSettings();
    return settings.isEnabled && settings.verseMode == CCVerseMode::lectionary;
}

// Holds only if no newer request was made, the calendar has not refreshed and its reading is the
// same. The generation also catches a refresh that arrived at an equal reading.
bool HeaderReadingController::readingRequestIsCurrent(const QUuid& requestID, quint64 generation,
                                                      const CCSelectedReading& reading) const {
    const PagesChurchCalendar* calendar = churchCalendar();
    if (m_.header.churchCalendarReadingRequestID() != requestID || !calendar ||
        calendar->refreshGeneration() != generation)
        return false;
    const std::optional<CCSnapshot>& snapshot = calendar->snapshot();
    return snapshot && snapshot->reading == reading;
}

void HeaderReadingController::dropStaleReadingRequest(const QUuid& requestID) {
    // The progress line of an abandoned request must not stay for good; a newer request still
    // owns it.
    const std::optional<QUuid> pending = m_.header.churchCalendarReadingRequestID();
    // With request A stale and B pending, the line belongs to B and stays. With A or nothing
    // pending it is cleared, but only if it still shows the progress text.
    if ((!pending || *pending == requestID) && m_.status.status() == kReadingPreparing)
        m_.status.setStatus(QString());
}

// Opens the whole lectionary passage in the sermon materials. Translation, calendar generation and
// reading are all noted at the start, since each can change before the Bible data is ready.
void HeaderReadingController::previewChurchCalendarReading() {
    const std::optional<CCSnapshot> snapshot = calendarSnapshot();
    if (!usesLectionarySource() || !snapshot || !isUsableReading(snapshot->reading))
        return m_.status.setStatus(kReadingNotReady);

    const QUuid requestID = QUuid::createUuid();
    m_.header.setChurchCalendarReadingRequestID(requestID);
    const BibleTranslation translation = headerBibleTranslation();
    // The calendar exists at this point, because a snapshot was obtained from it just above.
    const quint64 generation = churchCalendar()->refreshGeneration();
    const CCSelectedReading reading = snapshot->reading;
    m_.status.setStatus(kReadingPreparing);

    QPointer<HeaderReadingController> self(this);
    m_.preparation.prepareSermonResource(
        SermonDataResource::bible(translation), false,
        [self, requestID, translation, generation, reading](VoidResult prepared) {
            if (!self) return;
            // A change of translation or of verse source also makes the request stale: the passage
            // would open in the wrong translation, or for a panel no longer in use.
            if (!self->readingRequestIsCurrent(requestID, generation, reading) ||
                self->headerBibleTranslation() != translation || !self->usesLectionarySource())
                return self->dropStaleReadingRequest(requestID);
            StatusLine& status = self->m_.status;
            if (!prepared) {
                return status.setStatus(SermonResourcePreparation::isCancellation(prepared.error())
                                            ? kReadingCancelled
                                            : kReadingPreparationFailed + prepared.error().description());
            }
            const PagesChurchCalendarBibleLookup lookup =
                PagesChurchCalendarBibleProvider::resolve({rawValue(translation), reading.ranges}, self->m_.service());
            if (lookup.kind != LookupKind::available) return status.setStatus(kReadingOpenFailed + lookup.message);
            // Asked again after the lookup, so that a request which lapsed during it writes
            // nothing to the preview.
            if (!self->readingRequestIsCurrent(requestID, generation, reading))
                return self->dropStaleReadingRequest(requestID);

            SermonMaterialsState& materials = self->m_.materials;
            materials.setSermonMaterialKind(SermonMaterialKind::bible);
            materials.setPreview(SermonMaterialKind::bible, lookup.material, translation, std::nullopt);
            // These fields mark the preview as a calendar reading and carry its notices and
            // notation; showFullHeaderReading does not set them, as its verse is not from the
            // calendar.
            materials.setSermonPreviewChurchCalendarNotices(sortedUniqueNotices(reading.notices));
            materials.setSermonPreviewIsChurchCalendarReading(true);
            materials.setSermonPreviewChurchCalendarBundleName(reading.bundleName);
            materials.setSermonPreviewChurchCalendarOriginalNotation(reading.originalNotation);
            materials.setSermonPreviewScrollRequest(QUuid::createUuid());
            self->m_.shell.setMode(MainMode::sermonMaterials);
            const auto& notices = lookup.material.contentQualityNotices;
            // One blocking notice is enough to change the closing message. The reading is opened
            // either way.
            const bool blocks = std::ranges::any_of(notices, &BibleContentQualityNotice::blocksExport);
            status.setStatus(blocks ? kReadingBlocked : kReadingOpened);
        });
}

// Needs no callback: the preparation's state change emits panelChanged, and the next snapshot
// shows the outcome.
void HeaderReadingController::retryChurchCalendarTopReading() {
    const std::optional<CCSnapshot> snapshot = calendarSnapshot();
    if (!snapshot || snapshot->reading.status != CCReadingSelectionStatus::selected) return;
    m_.preparation.prepareSermonResource(headerBibleResource(), true);
}

// Offers a retry only for Bible data that failed to prepare. A failed verse lookup on ready data
// is not covered, as preparing again is for the former.
bool HeaderReadingController::canRetryChurchCalendarTopReading() const {
    const std::optional<CCSnapshot> snapshot = calendarSnapshot();
    return snapshot && snapshot->reading.status == CCReadingSelectionStatus::selected &&
           m_.preparation.sermonResourcePreparationState(headerBibleResource()).kind ==
               PreparationKind::failed;
}

// Covers a passage whose first verse cannot be shown while the rest can. If that verse is blank,
// the top snapshot is unavailable, but the whole range may still have a body, and then it can be
// opened. In all other cases the action returned is empty.
TopReadingPanelInputs::Action HeaderReadingController::unavailableChurchCalendarFullReadingAction(
    const OrvelTopReadingSnapshot& topSnapshot, const std::optional<CCSnapshot>& calendarSnapshot) {
    if (!calendarSnapshot || !isUsableReading(calendarSnapshot->reading)) return {};
    if (!std::holds_alternative<OrvelTopReadingSnapshot::Unavailable>(topSnapshot.value())) return {};
    if (m_.preparation.sermonResourcePreparationState(headerBibleResource()).kind != PreparationKind::ready)
        return {};
    const PagesChurchCalendarBibleLookup whole = PagesChurchCalendarBibleProvider::resolve(
        {rawValue(headerBibleTranslation()), calendarSnapshot->reading.ranges}, m_.service());
    if (whole.kind != LookupKind::available || !whole.material.hasActualBibleBody) return {};
    QPointer<HeaderReadingController> self(this);
    return [self] {
        if (self) self->previewChurchCalendarReading();
    };
}

// Asks for the data ahead of use, so the panel can move on from preparing without a click. It does
// nothing while the verse of the day is the source or the calendar has no selected reading.
void HeaderReadingController::prepareLectionaryBibleIfSelected() {
    const std::optional<CCSnapshot> snapshot = calendarSnapshot();
    if (!usesLectionarySource() || !snapshot || snapshot->reading.status != CCReadingSelectionStatus::selected)
        return;
    m_.preparation.prepareSermonResource(headerBibleResource(), false);
}

HeaderBibleVersePanel HeaderReadingController::headerBibleVersePanel() {
    QPointer<HeaderReadingController> self(this);
    // Wraps a method so that an action kept by the panel after the controller is gone does nothing
    // instead of calling into a deleted object.
    auto action = [self](void (HeaderReadingController::*method)()) -> TopReadingPanelInputs::Action {
        return [self, method] {
            if (self) (self.data()->*method)();
        };
    };
    HeaderBibleVersePanel panel;
    TopReadingPanelInputs& inputs = panel.inputs;
    CalendarHeaderState& header = m_.header;
    // The size functions and the import action refer to the header state directly, without that
    // guard, so the state must outlive the panel's inputs.
    inputs.fontSize = [&header] { return header.headerTopReadingFontSize(); };
    inputs.setFontSize = [&header](double size) { header.setHeaderTopReadingFontSize(size); };

    if (usesLectionarySource()) {
        const std::optional<CCSnapshot> snapshot = calendarSnapshot();
        panel.isLectionary = true;
        panel.identifier = HeaderBibleVersePanel::kLectionaryIdentifier;
        panel.toolTip = HeaderBibleVersePanel::kLectionaryToolTip;
        inputs.snapshot = churchCalendarTopReadingSnapshot(snapshot);
        inputs.openFullReading = action(&HeaderReadingController::previewChurchCalendarReading);
        // Must follow the snapshot, which it examines to see whether the short preview is
        // unavailable.
        inputs.openUnavailableFullReading = unavailableChurchCalendarFullReadingAction(inputs.snapshot, snapshot);
        if (canRetryChurchCalendarTopReading())
            inputs.retry = action(&HeaderReadingController::retryChurchCalendarTopReading);
        // The translation choice, import, notice and update mark belong to the verse of the day
        // and keep their defaults here.
        return panel;
    }
    panel.identifier = HeaderBibleVersePanel::kTodayIdentifier;
    inputs.snapshot = headerTopReadingSnapshot();
    inputs.chooseAnother = action(&HeaderReadingController::chooseAnotherHeaderBibleVerse);
    inputs.openFullReading = action(&HeaderReadingController::openHeaderBibleFullReading);
    // Loads the reference on show again and, unlike choosing another verse, reports success in the
    // status line.
    inputs.retry = [self] {
        if (self) self->refreshHeaderBibleVerseTranslation(true);
    };
    inputs.translations = m_.materials.availableBibleTranslations();
    inputs.selectedTranslation = headerBibleTranslation();
    inputs.selectTranslation = [self](BibleTranslation translation) {
        if (self) self->selectHeaderBibleTranslation(translation);
    };
    if (!m_.isTesting)
        inputs.importPack = [&header] { header.setShowHeaderBiblePackImporter(true); };
    // Either a verse load or a pack import counts as updating, so the mark stays until both have
    // ended.
    inputs.isUpdating = header.headerBibleTranslationRequestID().has_value() || header.headerBiblePackImporting();
    inputs.notice = header.headerBibleNotice();
    return panel;
}

}  // namespace vm
