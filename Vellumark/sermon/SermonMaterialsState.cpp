/*
 * Maps a material kind onto the separate Bible, responsive-reading and hymn fields, and fills and
 * reads the one preview they share. The accessors by kind hold no state of their own: each
 * forwards to the field of that kind, so callers need no switch. A new preview goes in through
 * `setPreview`, which sets its fields one after another. The two preview questions at the end are
 * answered from those fields at the moment of the call, with nothing cached.
 */
#include "Vellumark/sermon/SermonMaterialsState.h"

#include <algorithm>

namespace vm {

// The result is a reference to the member itself, so it shows later edits; copy it to keep the
// present text. The hymn case leaves the switch so that the last line returns on every path.
const QString& SermonMaterialsState::input(SermonMaterialKind kind) const {
    switch (kind) {
        case SermonMaterialKind::bible:
            return m_bibleReferenceInput;
        case SermonMaterialKind::responsiveReading:
            return m_responsiveReadingInput;
        case SermonMaterialKind::hymn:
            break;
    }
    return m_hymnInput;
}

// Every case returns through the field's own setter, so a write by kind behaves like a direct one.
// A value outside the three cases changes nothing.
void SermonMaterialsState::setInput(SermonMaterialKind kind, const QString& text) {
    switch (kind) {
        case SermonMaterialKind::bible:
            return setBibleReferenceInput(text);
        case SermonMaterialKind::responsiveReading:
            return setResponsiveReadingInput(text);
        case SermonMaterialKind::hymn:
            return setHymnInput(text);
    }
}

std::optional<QUuid> SermonMaterialsState::templateID(SermonMaterialKind kind) const {
    switch (kind) {
        case SermonMaterialKind::bible:
            return m_bibleTemplateID;
        case SermonMaterialKind::responsiveReading:
            return m_responsiveReadingTemplateID;
        case SermonMaterialKind::hymn:
            break;
    }
    return m_hymnTemplateID;
}

// Changes only the template in use. The stored choice is a separate field with its own setter, so
// a choice that must survive a restart needs `setStoredTemplateID` as well.
void SermonMaterialsState::setTemplateID(SermonMaterialKind kind, const std::optional<QUuid>& id) {
    switch (kind) {
        case SermonMaterialKind::bible:
            return setBibleTemplateID(id);
        case SermonMaterialKind::responsiveReading:
            return setResponsiveReadingTemplateID(id);
        case SermonMaterialKind::hymn:
            return setHymnTemplateID(id);
    }
}

QString SermonMaterialsState::storedTemplateID(SermonMaterialKind kind) const {
    switch (kind) {
        case SermonMaterialKind::bible:
            return storedBibleTemplateID();
        case SermonMaterialKind::responsiveReading:
            return storedResponsiveReadingTemplateID();
        case SermonMaterialKind::hymn:
            break;
    }
    return storedHymnTemplateID();
}

void SermonMaterialsState::setStoredTemplateID(SermonMaterialKind kind, const QString& text) {
    switch (kind) {
        case SermonMaterialKind::bible:
            return setStoredBibleTemplateID(text);
        case SermonMaterialKind::responsiveReading:
            return setStoredResponsiveReadingTemplateID(text);
        case SermonMaterialKind::hymn:
            return setStoredHymnTemplateID(text);
    }
}

void SermonMaterialsState::setPreview(std::optional<SermonMaterialKind> kind,
                                      const RenderedBibleText& material,
                                      const std::optional<BibleTranslation>& translation,
                                      const std::optional<QString>& sourceQuery) {
    // The setters run one by one, so between them the preview is a mix of old and new.
    // SermonRecentQueries listens to the kind and text fields but reads the query in a later
    // queued task, when this method is done.
    setSermonPreviewSourceQuery(sourceQuery);
    setSermonPreviewKind(kind);
    setSermonPreviewText(material.text);
    setSermonPreviewBibleVerseNumberRanges(material.continuousVerseNumberRanges);
    setSermonPreviewBibleContentQualityNotices(material.contentQualityNotices);
    // From here the calendar fields are reset; otherwise a reading opened from the calendar would
    // leave its notices, bundle name and notation on the next material.
    setSermonPreviewChurchCalendarNotices({});
    setSermonPreviewIsChurchCalendarReading(false);
    setSermonPreviewBibleTranslation(translation);
    setSermonPreviewChurchCalendarBundleName(std::nullopt);
    setSermonPreviewChurchCalendarOriginalNotation(std::nullopt);
}

bool SermonMaterialsState::sermonPreviewAllowsExport() const {
    // One blocking notice is enough: flags false, true, false give false. An empty list gives
    // true.
    return std::none_of(m_sermonPreviewBibleContentQualityNotices.cbegin(),
                        m_sermonPreviewBibleContentQualityNotices.cend(),
                        [](const BibleContentQualityNotice& notice) { return notice.blocksExport; });
}

QString SermonMaterialsState::sermonPreviewTextOfShownKind() const {
    // An empty optional equals no kind, so without a preview this gives the empty string too.
    return m_sermonPreviewKind == m_sermonMaterialKind ? m_sermonPreviewText : QString();
}

}  // namespace vm
