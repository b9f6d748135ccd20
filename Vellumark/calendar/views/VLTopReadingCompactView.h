#pragma once

#include <QFrame>
#include <QMap>
#include <QPointer>
#include <QTextDocument>
#include <QWidget>
#include <optional>

#include "Vellumark/calendar/TopReadingPanelInputs.h"

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTextEdit;

namespace vm {

class LineLimitedLabel;
class PreferenceStore;
class VLDeferredFontFamilyPicker;

// The verse panel's display settings, each stored under its own key and read on every redraw.
struct HeaderReadingDisplaySettings {
    static inline const QString kFontNameKey = QStringLiteral("Vellumark.headerBodyFontName");
    static inline const QString kLineSpacingKey = QStringLiteral("Vellumark.headerBodyLineSpacing");
    static inline const QString kMetadataSpacingKey = QStringLiteral("Vellumark.headerMetadataSpacing");
    static inline const QString kReferenceFontNameKey = QStringLiteral("Vellumark.headerReferenceFontName");
    static inline const QString kReferenceSizeKey = QStringLiteral("Vellumark.headerReferenceFontSize");
    static inline const QString kTranslationFontNameKey = QStringLiteral("Vellumark.headerTranslationFontName");
    static inline const QString kTranslationSizeKey = QStringLiteral("Vellumark.headerTranslationFontSize");
    static const QStringList& keys();

    QString fontName;  // empty: the system font
    double lineSpacing = 3;
    double metadataSpacing = 4;
    QString referenceFontName;
    double referenceSize = 12;
    QString translationFontName;
    double translationSize = 11;

    static HeaderReadingDisplaySettings read(const PreferenceStore& preferences);
    // The line spacing as drawn: 0…12, 3 when not a finite number.
    double shownLineSpacing() const;
    // The gap above the metadata line: 0…16, 4 when not a finite number.
    double shownMetadataSpacing() const;
    // The sizes of the reference and of the translation name as drawn: within 10…24, what the
    // editor offers (a size edited by hand outside it as its nearest end), 12 and 11 when not a
    // finite number.
    double shownReferenceSize() const;
    double shownTranslationSize() const;
};

// A person's font for the panel: the family of that name, else the face of exactly that name,
// else the system font of the same size (the empty name too). Regular weight, no traits.
QFont headerDisplayFont(const QString& name, double pointSize);

// Texts on one shared baseline, a fixed gap apart, leading- or trailing-aligned; read by
// assistive technology as one element.
class BaselineTextRow : public QWidget {
    Q_OBJECT
public:
    struct Run {
        QString text;
        QFont font;
        bool secondary = false;
        bool operator==(const Run&) const = default;
    };
    BaselineTextRow(Qt::Alignment alignment, int spacing, QWidget* parent = nullptr);

    void setRuns(QList<Run> runs);
    const QList<Run>& runs() const { return m_runs; }
    // Space above the line.
    void setTopSpacing(int spacing);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Run> m_runs;
    Qt::Alignment m_alignment;
    int m_spacing;
    int m_topSpacing = 0;
};

// The verse of the reading area: wrapped, trailing-aligned, standing at the bottom of the area
// when short and scrolling (without indicators) when long. A long verse scrolls a line at a time
// and shows only the lines that fit whole, so no line is ever cut in half at the area's edge. A
// parenthesised part (a reference) never breaks across lines. A double click, or the
// accessibility action "줄바꿈 편집", asks for the editor.
// By keyboard it is a Tab stop with the focus ring: Return, Enter or Space asks for the editor,
// the up and down arrows scroll a line, and the menu key or Shift+F10 asks for the area's menu.
class TopReadingVerseArea : public QWidget {
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("vellumark.header.editableBody");
    static inline const QString kToolTip = QStringLiteral("더블 클릭하여 말씀의 줄바꿈을 편집합니다.");
    // What a screen reader says of it: the keys too, for a person who does not double-click.
    static inline const QString kAccessibleDescription =
        QStringLiteral("더블 클릭하거나 Return 키나 스페이스 바를 눌러 말씀의 줄바꿈을 편집합니다. "
                       "위아래 화살표 키로 한 줄씩 넘겨 보고, Shift+F10으로 메뉴를 엽니다.");
    static inline const QString kEditAction = QStringLiteral("줄바꿈 편집");
    static inline const QString kAccessiblePrefix = QStringLiteral("말씀 본문: ");

    explicit TopReadingVerseArea(QWidget* parent = nullptr);

    void setVerse(const QString& text, const QFont& font, double lineSpacing);
    const QString& text() const { return m_text; }
    double lineSpacing() const { return m_lineSpacing; }
    // The height the verse needs at the current width.
    int textHeight() const;
    // How far the verse is scrolled: the top of the first line on show.
    int scrollOffset() const;
    // The verse as laid out to be drawn, and where its lines on show stand in the area.
    const QTextDocument& shownDocument() const { return m_document; }
    QList<QRect> shownLineRects() const;
    void requestEdit() { Q_EMIT editRequested(); }

Q_SIGNALS:
    void editRequested();
    // The menu asked for from the keyboard, to stand at the area rather than at the pointer.
    void menuRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Line {
        qreal top;
        qreal bottom;
    };
    void layoutText();
    // The last line on show when the first one is `first`: as many as fit whole, one at least.
    qsizetype lastShownLine(qsizetype first) const;
    // Where the document's top stands in the area while the lines from `first` are on show.
    qreal documentTop() const;
    // Scrolls `lines` lines towards the verse's end (back when negative); false when it stands
    // at that end already.
    bool scrollLines(int lines);

    QString m_text;
    double m_lineSpacing = 0;
    QTextDocument m_document;
    QList<Line> m_lines;
    qsizetype m_firstLine = 0;  // the first line on show
    int m_wheel = 0;            // wheel turns not yet amounting to a line
};

// The text with every parenthesised part on one line joined so that no line breaks inside it:
// its spaces become no-break spaces and a word joiner stands wherever a line could still break.
QString withUnbreakableParentheses(const QString& text);

class TopReadingEditor;

// The verse panel of the window header: one state of a top-reading snapshot (progress, an
// error with "다시 시도", an unavailability with "전체 읽기", or the verse in a small right-aligned
// reading area with its title, reference and translation). A double click opens an editor that
// re-breaks the verse for display, keyed by reference and translation, and sets fonts, sizes,
// spacings and the translation. Knows nothing about where the verse comes from.
class VLTopReadingCompactView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kDisplayLayoutsKey = QStringLiteral("Vellumark.headerDisplayLayouts");
    static inline const QString kPreparingText = QStringLiteral("말씀을 준비하고 있습니다…");
    static inline const QString kRetryTitle = QStringLiteral("다시 시도");
    static inline const QString kFullReadingTitle = QStringLiteral("전체 읽기");
    static inline const QString kChooseAnotherTitle = QStringLiteral("다른 말씀");
    static inline const QString kEditorTitle = QStringLiteral("말씀 편집과 글꼴 설정");
    static constexpr int kReadingAreaHeight = 76;

    explicit VLTopReadingCompactView(PreferenceStore& preferences, QWidget* parent = nullptr);
    ~VLTopReadingCompactView() override;

    void setInputs(TopReadingPanelInputs inputs);
    const TopReadingPanelInputs& inputs() const { return m_inputs; }
    const PreferenceStore& preferences() const { return m_preferences; }

    // The override key of a content: SHA-256 of its reference, U+0000 and its translation name.
    static QString key(const OrvelTopReadingContent& content);
    // The stored override of the content, else its own text.
    QString displayText(const OrvelTopReadingContent& content) const;
    const QMap<QString, QString>& displayOverrides() const { return m_displayOverrides; }
    // The ready content on show; none in the other states.
    const OrvelTopReadingContent* content() const { return m_inputs.snapshot.content(); }

    // The parts tests and the person's eye look at.
    QWidget* readingArea() const { return m_readingArea; }
    TopReadingVerseArea* verseArea() const { return m_verse; }
    BaselineTextRow* metadataLine() const { return m_metadata; }
    LineLimitedLabel* stateLabel() const;
    // The button of the failed or unavailable state; null when that state offers none.
    QPushButton* stateButton() const;
    // The reading area's context menu, built afresh (owned by the caller).
    QMenu* makeContextMenu(QWidget* parent = nullptr);
    // Shows that menu at a place on the screen.
    void showContextMenu(const QPoint& at);

    void openEditor();
    bool isEditing() const { return m_editor != nullptr; }
    TopReadingEditor* editor() const { return m_editor; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TopReadingEditor;
    void loadDisplayOverrides();
    void storeDisplayOverrides();
    void showSnapshot();
    // The states' height: the reading area's, or what the state's line needs at this width.
    void fitStateHeight();
    void showReadingDisplay();
    void closeEditor();

    PreferenceStore& m_preferences;
    TopReadingPanelInputs m_inputs;
    QMap<QString, QString> m_displayOverrides;

    QStackedWidget* m_states = nullptr;
    QWidget* m_preparingPage = nullptr;
    QWidget* m_failedPage = nullptr;
    QWidget* m_unavailablePage = nullptr;
    LineLimitedLabel* m_preparingLabel = nullptr;
    LineLimitedLabel* m_failedLabel = nullptr;
    LineLimitedLabel* m_unavailableLabel = nullptr;
    QPushButton* m_retryButton = nullptr;
    QPushButton* m_unavailableButton = nullptr;
    QWidget* m_readingArea = nullptr;
    TopReadingVerseArea* m_verse = nullptr;
    BaselineTextRow* m_metadata = nullptr;
    QPointer<TopReadingEditor> m_editor;
    // What had the focus when the editor opened, to have it back when the editor closes.
    QPointer<QWidget> m_editorOpener;
};

// The editor popover of the verse panel: the verse's display text, the translation, the three
// fonts with their sizes, the two spacings, and "원문으로 복원", "닫기", "본문 적용". Fonts, sizes and
// spacings are stored as soon as they change; the text only by "본문 적용".
class TopReadingEditor : public QFrame {
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("header-reading-popover");
    static inline const QString kLineBreakEditorIdentifier = QStringLiteral("vellumark.header.lineBreakEditor");
    static inline const QString kTranslationPickerIdentifier = QStringLiteral("header-reading-translation");
    static inline const QString kInlineFontIdentifier = QStringLiteral("vellumark.header.inlineFont");
    static inline const QString kReferenceFontIdentifier = QStringLiteral("vellumark.header.referenceFont");
    static inline const QString kTranslationFontIdentifier = QStringLiteral("vellumark.header.translationFont");
    static inline const QString kUnifyFontsIdentifier = QStringLiteral("vellumark.header.unifyFonts");
    static inline const QString kApplyIdentifier = QStringLiteral("vellumark.header.applyLineBreaks");
    static inline const QString kSpacingIdentifierPrefix = QStringLiteral("vellumark.header.");
    static inline const QString kAddTranslationTitle = QStringLiteral("역본 추가…");
    static inline const QString kRestoreTitle = QStringLiteral("원문으로 복원");
    static inline const QString kCloseTitle = QStringLiteral("닫기");
    static inline const QString kApplyTitle = QStringLiteral("본문 적용");
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 560;

    explicit TopReadingEditor(VLTopReadingCompactView& panel);

    QString draft() const;
    void setDraft(const QString& text);
    const std::optional<QString>& draftKey() const { return m_draftKey; }
    QTextEdit* textEditor() const { return m_text; }
    QComboBox* translationPicker() const { return m_translation; }
    QPushButton* addTranslationButton() const { return m_addTranslation; }
    QLabel* noticeLabel() const { return m_notice; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* unifyFontsButton() const { return m_unify; }
    VLDeferredFontFamilyPicker* fontPicker(const QString& identifier) const;
    QSpinBox* sizeStepper(const QString& identifier) const;
    QSlider* spacingSlider(const QString& suffix) const;
    QLabel* spacingValueLabel(const QString& suffix) const;
    BaselineTextRow* sampleLine() const { return m_sample; }

    // The panel's inputs or content changed: a new verse brings its own text into the draft.
    void inputsChanged();
    // The stored settings changed: the controls show them again.
    void settingsChanged();
    // Places the editor below `anchor`, its trailing edge on the anchor's, within the screen.
    void present(QWidget* anchor);

Q_SIGNALS:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Tab goes through the editor in the order it reads.
    bool focusNextPrevChild(bool next) override;

private:
    struct FontRow {
        QString identifier;
        QString fontKey;
        QString sizeKey;  // empty: the caller's verse size
        double fallback = 0;
        double minimum = 0;
        double maximum = 0;
        VLDeferredFontFamilyPicker* picker = nullptr;
        QSpinBox* stepper = nullptr;
    };
    struct SpacingRow {
        QString suffix;
        QString key;
        double fallback = 0;
        double maximum = 0;
        QSlider* slider = nullptr;
        QLabel* value = nullptr;
    };

    QWidget* fontRow(const QString& title, const QString& label, const QString& identifier, const QString& fontKey,
                     const QString& sizeKey, const QString& sizeLabel, double fallback, double minimum,
                     double maximum);
    QWidget* spacingRow(const QString& title, const QString& key, double fallback, double maximum,
                        const QString& suffix);
    const FontRow* fontRowNamed(const QString& identifier) const;
    const SpacingRow* spacingRowNamed(const QString& suffix) const;
    double storedSize(const FontRow& row) const;
    void storeSize(const FontRow& row, double size);
    void apply();
    void updateApplyButton();
    void applyTextFormat();
    void showTranslations();
    void showFontRows();
    void showSpacingRows();
    void showSample();

    VLTopReadingCompactView& m_panel;
    PreferenceStore& m_preferences;
    std::optional<QString> m_draftKey;
    QTextEdit* m_text = nullptr;
    QWidget* m_translationSection = nullptr;
    QComboBox* m_translation = nullptr;
    QPushButton* m_addTranslation = nullptr;
    QLabel* m_notice = nullptr;
    QPushButton* m_unify = nullptr;
    BaselineTextRow* m_sample = nullptr;
    QPushButton* m_restore = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_apply = nullptr;
    QList<FontRow> m_fontRows;
    QList<SpacingRow> m_spacingRows;
    bool m_closing = false;
};

}  // namespace vm
