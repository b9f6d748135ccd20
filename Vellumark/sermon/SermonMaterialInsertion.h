#pragma once

#include <QObject>
#include <optional>

#include "Vellumark/pages/PagesTemplateStyledText.h"
#include "Vellumark/sermon/SermonRecords.h"
#include "Vellumark/templates/TemplateLibraryRecords.h"
#include "platform/styledtext/FontIndex.h"

namespace vm {

class BibleDisplayState;
class SermonMaterialsController;

// The workspace's main road into Pages: the kind's input rendered afresh, shown in the preview,
// checked against its content-quality notices, styled with the template chosen for the kind
// or the default sermon style, and pasted over the Pages selection. Main thread only.
class SermonMaterialInsertion : public QObject {
    Q_OBJECT
public:
    static inline const QString kEmptyMaterial = QStringLiteral("적용할 설교자료가 비어 있습니다.");

    // The default sermon font as it was resolved, and the name and size the person is told.
    struct DefaultFont {
        Font font;
        QString name;  // the stored name, or the system font's family when that stood in
        double pointSize = 0;
    };

    // `fonts` is where the default font is looked up: the installed fonts in the program.
    SermonMaterialInsertion(SermonMaterialsController& materials, const FontIndex& fonts,
                            QObject* parent = nullptr);

    // Starts the insertion of the kind's current input; the outcome arrives in the status line.
    void insertSermonMaterial(SermonMaterialKind kind);

    // The chosen template of a kind: the first with its identifier, folder by folder; none when
    // nothing is chosen or the template is gone.
    std::optional<SavedTemplate> selectedSermonTemplate(SermonMaterialKind kind) const;
    // The stored list indent, number gap and heading spacing, each within its bounds.
    BibleDefaultStyleLayout sermonDefaultBibleLayout() const;
    // The point size of verse numbers inside prose (4 to 72), for a Bible in prose with numbers on.
    std::optional<double> bibleContinuousVerseNumberPointSize(SermonMaterialKind kind) const;
    // The stored family, else the font of exactly that name, else the system font, at the stored
    // size within 8 to 72 (8 when the stored size is not a finite number).
    DefaultFont resolvedDefaultFont() const;
    // The same for any display settings and fonts: the settings sheet's sample draws in it.
    static DefaultFont resolvedDefaultFont(const BibleDisplayState& display, const FontIndex& fonts);

    // The pasteboard items of the material: in the template's styles, or in the default font.
    Result<QList<StoredPasteboardItem>> pasteboardItems(const RenderedBibleText& material,
                                                        SermonMaterialKind kind,
                                                        const std::optional<SavedTemplate>& chosen,
                                                        const Font& defaultFont);

private:
    SermonMaterialsController& m_materials;
    const FontIndex& m_fonts;
};

}  // namespace vm
