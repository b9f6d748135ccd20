#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QUuid>
#include <optional>
#include <set>

#include "Vellumark/common/StateSlice.h"
#include "Vellumark/sermon/SermonQuickPickers.h"
#include "Vellumark/sermon/SermonRecords.h"

namespace vm {

// The main view's worship-materials fields: the Bible preview's reading size, the template
// chosen per kind (stored and in use), the inputs and pickers, the one preview and the kind
// on show. The busy flag of an insertion is `BusyFlags::isSermonInserting`; the preparation
// of the data lives in `SermonResourcePreparation`.
class SermonMaterialsState : public StateSlice {
    Q_OBJECT
public:
    explicit SermonMaterialsState(PreferenceStore* preferences, QObject* parent = nullptr)
        : StateSlice(preferences, parent) {
        bindPreference(storedBiblePreviewFontSizeKey, "storedBiblePreviewFontSize");
        bindPreference(biblePreviewReadingModeRawValueKey, "biblePreviewReadingModeRawValue");
        bindPreference(storedBibleTemplateIDKey, "storedBibleTemplateID");
        bindPreference(storedResponsiveReadingTemplateIDKey, "storedResponsiveReadingTemplateID");
        bindPreference(storedHymnTemplateIDKey, "storedHymnTemplateID");
        bindPreference(storedSermonRecentQueriesKey, "storedSermonRecentQueries");
    }

    // The Bible preview card's reading size: "system" follows the system's text size, any other
    // mode uses the stored size in points.
    VM_PREFERENCE_FIELD(double, storedBiblePreviewFontSize, setStoredBiblePreviewFontSize,
                        "Vellumark.biblePreviewFontSize", 18.0)
    VM_PREFERENCE_FIELD(QString, biblePreviewReadingModeRawValue, setBiblePreviewReadingModeRawValue,
                        "Vellumark.biblePreviewReadingMode", QStringLiteral("points"))
    // The template chosen per kind as an upper-case UUID string, empty for the default style.
    // Only survives restarts; insertion uses the template IDs below.
    VM_PREFERENCE_FIELD(QString, storedBibleTemplateID, setStoredBibleTemplateID,
                        "Vellumark.sermonTemplate.bible", QString())
    VM_PREFERENCE_FIELD(QString, storedResponsiveReadingTemplateID, setStoredResponsiveReadingTemplateID,
                        "Vellumark.sermonTemplate.responsiveReading", QString())
    VM_PREFERENCE_FIELD(QString, storedHymnTemplateID, setStoredHymnTemplateID,
                        "Vellumark.sermonTemplate.hymn", QString())
    // The recent queries of every kind as compact JSON text (see SermonRecentQueries).
    VM_PREFERENCE_FIELD(QString, storedSermonRecentQueries, setStoredSermonRecentQueries,
                        "Vellumark.sermonRecentQueries.v1", QString())

    // Inputs, the workspace's translation and the Bible picker.
    VM_STATE_FIELD(QString, bibleReferenceInput, setBibleReferenceInput, {})
    VM_STATE_FIELD(BibleTranslation, bibleTranslation, setBibleTranslation, BibleTranslation::koreanRevised)
    VM_STATE_FIELD(QList<BibleQuickBook>, bibleQuickBooks, setBibleQuickBooks, {})
    VM_STATE_FIELD(BibleTestament, selectedBibleQuickTestament, setSelectedBibleQuickTestament,
                   BibleTestament::old)
    VM_STATE_FIELD(std::optional<QString>, selectedBibleQuickBookID, setSelectedBibleQuickBookID,
                   std::nullopt)
    VM_STATE_FIELD(std::set<qint64>, selectedBibleQuickChapters, setSelectedBibleQuickChapters, {})
    VM_STATE_FIELD(BibleQuickVerseRanges, selectedBibleQuickVerseRanges, setSelectedBibleQuickVerseRanges, {})
    VM_STATE_FIELD(QString, responsiveReadingInput, setResponsiveReadingInput, {})
    VM_STATE_FIELD(QString, hymnInput, setHymnInput, {})
    VM_STATE_FIELD(qint64, selectedHymnQuickRangeStart, setSelectedHymnQuickRangeStart, 1)

    // The one preview: empty text and no kind mean none.
    VM_STATE_FIELD(QString, sermonPreviewText, setSermonPreviewText, {})
    VM_STATE_FIELD(std::optional<SermonMaterialKind>, sermonPreviewKind, setSermonPreviewKind, std::nullopt)
    VM_STATE_FIELD(QList<TextRange>, sermonPreviewBibleVerseNumberRanges,
                   setSermonPreviewBibleVerseNumberRanges, {})
    VM_STATE_FIELD(QList<BibleContentQualityNotice>, sermonPreviewBibleContentQualityNotices,
                   setSermonPreviewBibleContentQualityNotices, {})
    VM_STATE_FIELD(QStringList, sermonPreviewChurchCalendarNotices, setSermonPreviewChurchCalendarNotices, {})
    VM_STATE_FIELD(bool, sermonPreviewIsChurchCalendarReading, setSermonPreviewIsChurchCalendarReading, false)
    VM_STATE_FIELD(std::optional<BibleTranslation>, sermonPreviewBibleTranslation,
                   setSermonPreviewBibleTranslation, std::nullopt)
    VM_STATE_FIELD(std::optional<QString>, sermonPreviewChurchCalendarBundleName,
                   setSermonPreviewChurchCalendarBundleName, std::nullopt)
    VM_STATE_FIELD(std::optional<QString>, sermonPreviewChurchCalendarOriginalNotation,
                   setSermonPreviewChurchCalendarOriginalNotation, std::nullopt)
    // Renewed for every new preview; the screen scrolls to the preview when it changes.
    VM_STATE_FIELD(QUuid, sermonPreviewScrollRequest, setSermonPreviewScrollRequest, QUuid::createUuid())
    VM_STATE_FIELD(std::optional<HymnImageResource>, hymnImagePreview, setHymnImagePreview, std::nullopt)
    VM_STATE_FIELD(std::optional<QImage>, hymnPreviewImage, setHymnPreviewImage, std::nullopt)
    // The typed query the preview was rendered from; none for a reading the header or the
    // church calendar opened. The recent queries record this, not the input as it is now.
    VM_STATE_FIELD(std::optional<QString>, sermonPreviewSourceQuery, setSermonPreviewSourceQuery,
                   std::nullopt)

    // The template in use per kind, restored from the stored strings when the window opens.
    VM_STATE_FIELD(std::optional<QUuid>, bibleTemplateID, setBibleTemplateID, std::nullopt)
    VM_STATE_FIELD(std::optional<QUuid>, responsiveReadingTemplateID, setResponsiveReadingTemplateID,
                   std::nullopt)
    VM_STATE_FIELD(std::optional<QUuid>, hymnTemplateID, setHymnTemplateID, std::nullopt)
    VM_STATE_FIELD(SermonMaterialKind, sermonMaterialKind, setSermonMaterialKind, SermonMaterialKind::bible)
    // The translations that can be chosen: 개역한글 always, the others when the installed pack
    // holds them. Recomputed after a pack install.
    VM_STATE_FIELD(QList<BibleTranslation>, availableBibleTranslations, setAvailableBibleTranslations,
                   {BibleTranslation::koreanRevised})

public:
    // The input field of a kind, as the input cards and the recent queries bind it.
    const QString& input(SermonMaterialKind kind) const;
    void setInput(SermonMaterialKind kind, const QString& text);
    // The template in use for a kind.
    std::optional<QUuid> templateID(SermonMaterialKind kind) const;
    void setTemplateID(SermonMaterialKind kind, const std::optional<QUuid>& id);
    // The stored choice of a kind: an upper-case UUID string or empty.
    QString storedTemplateID(SermonMaterialKind kind) const;
    void setStoredTemplateID(SermonMaterialKind kind, const QString& text);

    // Puts a material of a kind into the preview, or empties it (no kind, empty material): its
    // text, verse-number ranges and notices, its translation and the query it was rendered from;
    // the church-calendar fields are cleared. The picture fields and the scroll request stay.
    void setPreview(std::optional<SermonMaterialKind> kind, const RenderedBibleText& material,
                    const std::optional<BibleTranslation>& translation,
                    const std::optional<QString>& sourceQuery);
    // No notice of the preview keeps it from being copied or inserted (none for an empty one).
    bool sermonPreviewAllowsExport() const;
    // The preview text while the preview belongs to the kind on show, otherwise empty.
    QString sermonPreviewTextOfShownKind() const;
};

}  // namespace vm
