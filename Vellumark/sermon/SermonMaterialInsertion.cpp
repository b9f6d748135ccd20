/*
 * Carries the current input of a sermon-material kind into Pages as styled pasteboard items.
 * insertSermonMaterial drives the run: it passes the controller's gates, renders and previews the
 * material, stops on a blocking notice, settles on a template or the default font, then builds the
 * items and hands them to the bridge. The helpers read the stored display settings at every call
 * and bound them before the codec sees them, so a changed setting takes effect at the next
 * insertion. pasteboardItems chooses among three codec routes: template, default Bible style and
 * plain default font.
 */
#include "Vellumark/sermon/SermonMaterialInsertion.h"

#include <algorithm>
#include <cmath>

#include "Vellumark/common/StatusLine.h"
#include "Vellumark/pages/PagesBibleRichText.h"
#include "Vellumark/pages/PagesBridge.h"
#include "Vellumark/pages/PagesRichTextCodec.h"
#include "Vellumark/sermon/BibleDisplayState.h"
#include "Vellumark/sermon/SermonMaterialsController.h"
#include "Vellumark/templates/TemplateLibraryState.h"

namespace vm {

namespace {

// Paragraph numbering needs this to be false and the point size of inline verse numbers needs it
// to be true, so one insertion never uses both.
bool isProse(const BibleDisplayState& display) {
    return display.bibleBodyDisplayStyleRawValue() == rawValue(BibleBodyDisplayStyle::prose);
}

}  // namespace

SermonMaterialInsertion::SermonMaterialInsertion(SermonMaterialsController& materials, const FontIndex& fonts,
                                                 QObject* parent)
    : QObject(parent), m_materials(materials), m_fonts(fonts) {}

std::optional<SavedTemplate> SermonMaterialInsertion::selectedSermonTemplate(SermonMaterialKind kind) const {
    const std::optional<QUuid> id = m_materials.context().state.templateID(kind);
    if (!id) return std::nullopt;
    for (const TemplateFolder& folder : m_materials.context().templates.folders())
        for (const SavedTemplate& saved : folder.templates)
            if (saved.id == *id) return saved;
    // An identifier whose template no longer exists ends here as well, so the insertion goes on in
    // the default font instead of failing.
    return std::nullopt;
}

BibleDefaultStyleLayout SermonMaterialInsertion::sermonDefaultBibleLayout() const {
    const BibleDisplayState& display = m_materials.context().display;
    // The values are matched by position, so their order must stay that of the layout's fields:
    // indent, number gap, heading spacing.
    return BibleDefaultStyleLayout{display.sermonDefaultListLeadingIndent(),
                                   display.sermonDefaultNumberTextGap(),
                                   display.sermonDefaultReferenceBodySpacing()}
        .clamped();
}

std::optional<double> SermonMaterialInsertion::bibleContinuousVerseNumberPointSize(
    SermonMaterialKind kind) const {
    const BibleDisplayState& display = m_materials.context().display;
    if (kind != SermonMaterialKind::bible || !isProse(display) ||
        !display.bibleContinuousTextShowsVerseNumbers())
        return std::nullopt;
    // The stored size is bounded here and not where it is saved: 2 gives 4, and 80 gives 72.
    return PagesRichTextCodec::clampedNumber(display.bibleContinuousVerseNumberFontSize(), 4, 72);
}

SermonMaterialInsertion::DefaultFont SermonMaterialInsertion::resolvedDefaultFont() const {
    return resolvedDefaultFont(m_materials.context().display, m_fonts);
}

SermonMaterialInsertion::DefaultFont SermonMaterialInsertion::resolvedDefaultFont(const BibleDisplayState& display,
                                                                                 const FontIndex& fonts) {
    const double stored = display.sermonDefaultFontSize();
    // The finite test comes before the clamp, so an infinite stored size gives 8 and not the upper
    // bound. Finite sizes go to the nearer end: 6 gives 8, and 100 gives 72.
    const double size = std::isfinite(stored) ? PagesRichTextCodec::clampedNumber(stored, 8, 72) : 8;
    const QString name = display.sermonDefaultFontName();
    const FontIndex::ResolvedFont resolved = fonts.resolvedFont(name, size);
    // On a fallback the name becomes the family really used, so the status line does not announce
    // a font that is not in the text. The size is the bounded one that the lookup received.
    return {resolved.font, resolved.isFallback() ? resolved.font.familyName : name, size};
}

// With a template chosen, defaultFont is not read, so the caller may pass an empty one. Empty
// material and a template without RTF come back as errors, before any codec call.
Result<QList<StoredPasteboardItem>> SermonMaterialInsertion::pasteboardItems(
    const RenderedBibleText& material, SermonMaterialKind kind, const std::optional<SavedTemplate>& chosen,
    const Font& defaultFont) {
    if (material.text.isEmpty()) return std::unexpected(Error(AppError(kEmptyMaterial)));
    const bool bible = kind == SermonMaterialKind::bible;
    // A verse list (any body style other than prose) gets numbered verse paragraphs.
    const bool nativeNumbering = bible && !isProse(m_materials.context().display);
    const BibleDefaultStyleLayout layout = sermonDefaultBibleLayout();
    const std::optional<double> verseNumberSize = bibleContinuousVerseNumberPointSize(kind);
    if (chosen) {
        // The first item that carries RTF supplies the styles; later items of the template are not
        // looked at.
        const auto withRTF = std::find_if(chosen->pasteboardItems.cbegin(), chosen->pasteboardItems.cend(),
                                          [](const StoredPasteboardItem& item) {
                                              return item.dataByType.contains(PagesRichTextCodec::rtfType);
                                          });
        if (withRTF == chosen->pasteboardItems.cend()) {
            return std::unexpected(
                Error(AppError(QStringLiteral("‘") + chosen->name +
                               QStringLiteral("’ 템플릿에는 적용할 수 있는 RTF 글자 서식이 없습니다."))));
        }
        const QByteArray rtf = withRTF->dataByType.value(PagesRichTextCodec::rtfType);
        // Done before the codec call, so that the fonts named in the template's RTF are registered
        // by the time the text is styled with it.
        m_materials.context().bridge.registerFontsReferenced(rtf);
        return PagesRichTextCodec::styledTextItems(material.text, chosen->name, rtf, bible, nativeNumbering,
                                                   layout, material.continuousVerseNumberRanges,
                                                   verseNumberSize);
    }
    if (bible) {
        return PagesRichTextCodec::basicBibleRTFItems(material.text, defaultFont, layout.clamped(),
                                                      nativeNumbering, material.continuousVerseNumberRanges,
                                                      verseNumberSize);
    }
    // Hymns and responsive readings have no verse structure to lay out: the whole text gets one
    // font attribute, and the layout and number size are left unused.
    return PagesRichTextCodec::rtfItems(AttributedString(material.text, {{attr::font, defaultFont}}));
}

void SermonMaterialInsertion::insertSermonMaterial(SermonMaterialKind kind) {
    SermonMaterialsController& materials = m_materials;
    const SermonMaterialsContext& c = materials.context();
    if (materials.refuseWhileInserting()) return;
    // A false result ends this call without a message from here; what follows relies on the
    // resource for the kind being ready.
    if (!materials.continueWhenSermonResourceIsReady(kind)) return;
    // Always the typed input: a church-calendar reading in the preview is not what this inserts.
    const auto material = materials.sermonMaterial(kind);
    if (!material) {
        c.busy.setIsSermonInserting(false);
        c.status.setStatus(QStringLiteral("❌ ") + material.error().description());
        return;
    }
    // The hymn preview takes the text alone, while the other kinds hand over the whole material
    // with its verse-number ranges and notices.
    if (kind == SermonMaterialKind::hymn)
        materials.showHymnPreview(material->text);
    else
        materials.showMaterialPreview(kind, *material, false);
    // The check follows the preview on purpose: the message sends the person there to find the
    // verses concerned. One blocking notice stops the whole passage, while notices that do not
    // block let it through.
    if (std::any_of(material->contentQualityNotices.cbegin(), material->contentQualityNotices.cend(),
                    [](const BibleContentQualityNotice& notice) { return notice.blocksExport; })) {
        c.status.setStatus(
            QStringLiteral("⚠️ 본문 상태 확인이 필요한 절은 Pages 문서에 입력할 수 없습니다. 미리보기에서 "
                           "위치와 상태를 확인해 주세요."));
        return;
    }

    const std::optional<SavedTemplate> chosen = selectedSermonTemplate(kind);
    std::optional<DefaultFont> font;
    if (!chosen) {
        // Needed only without a template, and before the lookup below, which searches the
        // installed fonts. With a template, font stays unset, and the later uses of it are guarded
        // by the same choice.
        c.bridge.prepareInstalledFonts();
        font = resolvedDefaultFont();
    }
    const QString name = materials.sermonMaterialName(kind);
    // Raised only after the preview and the notice check, so a blocked passage returns without
    // this call having marked an insertion as running.
    c.busy.setIsSermonInserting(true);
    c.status.setStatus(QStringLiteral("Pages에 ") + name + QStringLiteral(" 자료를 입력하는 중…"));
    // The message names the font and size that were used, also after a fallback or a clamp.
    const QString success =
        chosen ? QStringLiteral("✅ ") + name + QStringLiteral(" 자료에 ‘") + chosen->name +
                     QStringLiteral("’ 서식을 적용해 Pages에 입력했습니다.")
               : QStringLiteral("✅ ") + name + QStringLiteral(" 자료를 기본 서식 ‘") + font->name + u' ' +
                     QString::number(qint64(font->pointSize)) + QStringLiteral("pt’로 Pages에 입력했습니다.");
    // From here on the run ends through this completion. A failure to build the items is passed to
    // it like a paste result, because the busy flag is already up and a bare return would leave
    // the run unfinished.
    auto completion = materials.insertionCompletion(success);
    auto items = pasteboardItems(*material, kind, chosen, font ? font->font : Font());
    if (!items) return completion(std::unexpected(items.error()));
    c.bridge.paste(*items, 1.5, std::nullopt, std::move(completion));
}

}  // namespace vm
