/*
 * Builds three pickers that let a user choose a responsive reading, a hymn or Bible verses by
 * pressing buttons. Data runs in a loop: a press only calls the shared controller, and the pickers
 * listen to the state and redraw from it, so a button never marks itself selected. Redrawing has
 * two levels: the rebuild methods replace buttons when the data they compare has changed, and
 * restyle updates the selection on buttons that already exist. A rebuild must therefore come
 * before the restyle that marks its new buttons. The reading and hymn pickers also listen to the
 * resource preparation and check again when shown, while the Bible picker asks for its books when
 * it is shown without them.
 */
#include "Vellumark/sermon/views/SermonQuickPickerViews.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Vellumark/common/views/AdaptiveGridLayout.h"

namespace vm {

using namespace viewParts;
using namespace sermonViews;

namespace {

QWidget* pickerTitle(const QString& text) {
    return symbolLabel(text, QStringLiteral("rectangle.grid.3x2"), textStyleFont(TextStyle::subheadline, QFont::DemiBold));
}

// A host whose one child is replaced when what it shows changes.
QWidget* slot() {
    auto* host = new QWidget;
    columnLayout(host, 0);
    host->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return host;
}

// Swaps the content of a host made by slot(). The cast is unchecked, so the host must already
// carry a box layout. `current` is the caller's own member, so after this call it points at the
// new widget; as a QPointer it also turns null if that widget is destroyed, which the callers'
// null checks rely on.
void place(QWidget* host, QPointer<QWidget>& current, QWidget* next) {
    retire(current);
    current = next;
    addBuilt(static_cast<QBoxLayout*>(host->layout()), next);
}

SermonChoiceButton* makeNumberTile(const QString& text, const QFont& font, qreal minimumScale, const QString& help,
                               const QString& objectName) {
    auto* tile = new SermonChoiceButton(text, SermonChoiceButton::tile(font, minimumScale));
    tile->setToolTip(help);
    tile->setObjectName(objectName);
    return tile;
}

// A grid of tiles: adaptive columns from `minimumWidth` to `maximumWidth`, or `fixedColumns`
// columns of at least `minimumWidth`; 7 between columns and rows.
QWidget* makeGrid(int minimumWidth, int maximumWidth, int fixedColumns = 0) {
    auto* host = new QWidget;
    auto* layout = new AdaptiveGridLayout(minimumWidth, 7, host);
    // A `fixedColumns` of 0 means adaptive. With a fixed count `maximumWidth` is not used at all,
    // so the value passed for it then has no effect.
    if (fixedColumns > 0) layout->setFixedColumnCount(fixedColumns);
    else layout->setMaximumColumnWidth(maximumWidth);
    host->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return host;
}

QLabel* caption(const QString& text) {
    QLabel* view = label(text, textStyleFont(TextStyle::caption, QFont::DemiBold));
    // The same caption width in every row, followed by the same spacing of 8, makes the buttons of
    // the testament, book, chapter and verse rows start at one shared left edge.
    view->setFixedWidth(34);
    view->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return view;
}

}  // namespace

// --- Responsive readings -----------------------------------------------------------------------------

ResponsiveReadingQuickPicker::ResponsiveReadingQuickPicker(const SermonViewContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("responsiveReadingQuickPicker"));
    QVBoxLayout* layout = columnLayout(this, 9);
    layout->addWidget(separatorLine());
    layout->addWidget(pickerTitle(QStringLiteral("버튼으로 교독문 선택")));
    m_gridHost = slot();
    layout->addWidget(m_gridHost);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A change of any resource triggers the check, since the argument is ignored. That is cheap
    // because the rebuild compares the number list first and returns when it is the same.
    connect(&m_context.preparation(), &SermonResourcePreparation::stateChanged, this,
            [this](const SermonDataResource&) { rebuildIfNumbersChanged(); });
    connect(&m_context.state(), &StateSlice::changed, this, [this](const QString& field) {
        // The selection depends on the typed input, so a change of that field only needs new
        // highlighting. The tiles themselves depend on the number list and stay in place.
        if (field == QLatin1String("responsiveReadingInput")) restyle();
    });
    // Needed here because the signals report later changes only; numbers that are already
    // available would otherwise not appear until the next signal or show.
    rebuildIfNumbersChanged();
}

void ResponsiveReadingQuickPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    rebuildIfNumbersChanged();
}

// Replaces the whole grid when the list of reading numbers differs from the one shown. There is no
// partial update: one added number recreates each tile.
void ResponsiveReadingQuickPicker::rebuildIfNumbersChanged() {
    const QList<qint64> numbers = m_context.controller.responsiveReadingNumbers();
    // The null check forces the first build. Without it an empty first list would equal the empty
    // `m_numbers`, and no grid would be created.
    if (m_grid && numbers == m_numbers) return;
    m_numbers = numbers;
    // The map holds plain pointers to the old tiles, so it is emptied before those tiles are
    // retired and filled again with the new ones.
    m_tiles.clear();
    QWidget* tiles = makeGrid(54, 66);
    tiles->setObjectName(QStringLiteral("responsiveReadingGrid"));
    SermonMaterialsController& controller = m_context.controller;
    for (qint64 n : numbers) {
        const QString number = QString::number(n);
        SermonChoiceButton* tile =
            makeNumberTile(number + QStringLiteral("번"), textStyleFont(TextStyle::callout, QFont::Medium), 1,
                       QStringLiteral("교독문 ") + number + QStringLiteral("번 미리보기"),
                       QStringLiteral("readingTile:") + number);
        // `controller` is itself a reference, so capturing it by reference binds to the controller
        // object and not to this function's local name. The handler stays valid after the function
        // returns, as long as the controller outlives the picker. `n` is copied.
        connect(tile, &QAbstractButton::clicked, this,
                [&controller, n] { controller.selectResponsiveReadingQuickNumber(n); });
        tiles->layout()->addWidget(tile);
        m_tiles.insert(n, tile);
    }
    place(m_gridHost, m_grid, tiles);
    // New tiles carry nothing over from the old ones, so the selection has to be applied again
    // after each rebuild.
    restyle();
}

void ResponsiveReadingQuickPicker::restyle() {
    for (auto tile = m_tiles.constBegin(); tile != m_tiles.constEnd(); ++tile)
        tile.value()->setSelected(m_context.controller.isResponsiveReadingQuickNumberSelected(tile.key()));
}

// --- Hymns ----------------------------------------------------------------------------------------

HymnQuickPicker::HymnQuickPicker(const SermonViewContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("hymnQuickPicker"));
    QVBoxLayout* layout = columnLayout(this, 9);
    layout->addWidget(separatorLine());
    layout->addWidget(pickerTitle(QStringLiteral("번호를 누르면 가사와 사진 미리보기")));
    m_pagesHost = slot();
    layout->addWidget(m_pagesHost);
    m_numbersHost = slot();
    layout->addWidget(m_numbersHost);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(&m_context.preparation(), &SermonResourcePreparation::stateChanged, this,
            [this](const SermonDataResource&) { rebuildIfChanged(); });
    // A new range start changes which numbers are visible and which page is highlighted, so it
    // needs the rebuild check. A change of the hymn input only moves the highlight.
    connect(&m_context.state(), &StateSlice::changed, this, [this](const QString& field) {
        if (field == QLatin1String("selectedHymnQuickRangeStart")) rebuildIfChanged();
        if (field == QLatin1String("hymnInput") || field == QLatin1String("selectedHymnQuickRangeStart")) restyle();
    });
    rebuildIfChanged();
}

void HymnQuickPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    rebuildIfChanged();
}

// Reads the buttons from the current grid instead of keeping a list, so the result follows each
// rebuild. Before the first build it is empty.
QList<SermonChoiceButton*> HymnQuickPicker::numberTiles() const {
    return m_numberGrid ? m_numberGrid->findChildren<SermonChoiceButton*>() : QList<SermonChoiceButton*>{};
}

// Checks the page grid and the number grid separately, each against its own last list. Choosing
// another page, for example, changes the visible numbers but leaves the page tiles alone when the
// pages are equal.
void HymnQuickPicker::rebuildIfChanged() {
    SermonMaterialsController& controller = m_context.controller;
    const QList<HymnQuickPage> pages = controller.hymnQuickPages();
    // `m_built` is false only during the first run. It makes both grids get created even when the
    // controller has no pages or numbers yet, where comparing two empty lists would skip them.
    if (!m_built || pages != m_pages) {
        m_pages = pages;
        m_pageTiles.clear();
        QWidget* tiles = makeGrid(82, 104);
        tiles->setObjectName(QStringLiteral("hymnPageGrid"));
        for (const HymnQuickPage& page : pages) {
            const QString start = QString::number(page.start);
            const QString end = QString::number(page.end);
            // A page with start 1 and end 50 gets the text "1~50" and the object name
            // "hymnPage:1". The end is shown but not used to identify the page.
            SermonChoiceButton* tile =
                makeNumberTile(start + QStringLiteral("~") + end, textStyleFont(TextStyle::callout, QFont::DemiBold), 1,
                           QStringLiteral("찬송가 ") + start + QStringLiteral("장부터 ") + end + QStringLiteral("장"),
                           QStringLiteral("hymnPage:") + start);
            // Copied out because `page` refers into the local `pages` list, which is gone by the
            // time the tile is pressed.
            const qint64 first = page.start;
            connect(tile, &QAbstractButton::clicked, this, [&controller, first] { controller.selectHymnQuickRange(first); });
            tiles->layout()->addWidget(tile);
            // Keyed by the page's start, the same value the state stores as the selected range
            // start, so restyle can compare the two directly.
            m_pageTiles.insert(page.start, tile);
        }
        place(m_pagesHost, m_pageGrid, tiles);
    }
    const QList<qint64> numbers = controller.visibleHymnQuickNumbers();
    if (!m_built || numbers != m_numbers) {
        m_numbers = numbers;
        m_numberTiles.clear();
        // Ten fixed columns, so the second 44 is not used. At the minimum width they take 10 × 44
        // plus 9 gaps of 7, which is 503 across.
        QWidget* tiles = makeGrid(44, 44, 10);
        tiles->setObjectName(QStringLiteral("hymnNumberGrid"));
        for (qint64 n : numbers) {
            const QString number = QString::number(n);
            SermonChoiceButton* tile = makeNumberTile(
                number + QStringLiteral("번"), textStyleFont(TextStyle::callout, QFont::Medium), 0.72,
                QStringLiteral("찬송가 ") + number + QStringLiteral("장 가사와 사진 미리보기"),
                QStringLiteral("hymnTile:") + number);
            connect(tile, &QAbstractButton::clicked, this, [&controller, n] { controller.selectHymnQuickNumber(n); });
            tiles->layout()->addWidget(tile);
            m_numberTiles.insert(n, tile);
        }
        place(m_numbersHost, m_numberGrid, tiles);
    }
    // Set only after both grids exist, because both checks above read it in the same run.
    m_built = true;
    restyle();
}

void HymnQuickPicker::restyle() {
    // The two grids get their selection from different places: a page is selected when its start
    // equals the stored range start, while for each number the controller is asked.
    const qint64 start = m_context.state().selectedHymnQuickRangeStart();
    for (auto tile = m_pageTiles.constBegin(); tile != m_pageTiles.constEnd(); ++tile)
        tile.value()->setSelected(tile.key() == start);
    for (auto tile = m_numberTiles.constBegin(); tile != m_numberTiles.constEnd(); ++tile)
        tile.value()->setSelected(m_context.controller.isHymnQuickNumberSelected(tile.key()));
}

// --- Bible ------------------------------------------------------------------------------------------

namespace {

SermonChoiceButton* choiceButton(const QString& label, const QString& help, std::optional<int> fixedWidth,
                                 bool allowsTwoLines, const QString& objectName) {
    auto* button = new SermonChoiceButton(label, SermonChoiceButton::choice(allowsTwoLines, fixedWidth));
    button->setToolTip(help);
    // An empty name leaves the button without an object name; the verse buttons are created that
    // way.
    if (!objectName.isEmpty()) button->setObjectName(objectName);
    return button;
}

// A row of buttons, `spacing` apart.
QWidget* buttonRow(int spacing) {
    auto* host = new QWidget;
    rowLayout(host, spacing);
    return host;
}

// Adds the stretch that keeps the buttons packed at the leading edge. It must be called after the
// last button, since anything added later would land behind the stretch.
void finish(QWidget* host) {
    static_cast<QBoxLayout*>(host->layout())->addStretch(1);
}

// A labelled row of a fixed height: the caption, then the strip.
QWidget* stripRow(const QString& title, QWidget* strip, int height, int captionDrop) {
    auto* host = new QWidget;
    QHBoxLayout* layout = rowLayout(host, 8);
    QLabel* label = caption(title);
    // A positive drop is for tall rows: the caption moves to the top and down by that amount, as
    // in the book row with height 128 and drop 8. With 0, as in the chapter and verse rows of
    // height 40, it stays centred beside the buttons.
    if (captionDrop > 0) {
        label->setContentsMargins(0, captionDrop, 0, 0);
        label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    }
    layout->addWidget(label, 0, captionDrop > 0 ? Qt::AlignTop : Qt::AlignVCenter);
    layout->addWidget(strip, 1);
    // With a fixed height, replacing the strip's content cannot change how tall the row is.
    host->setFixedHeight(height);
    return host;
}

}  // namespace

BibleQuickPicker::BibleQuickPicker(const SermonViewContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("bibleQuickPicker"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QVBoxLayout* layout = columnLayout(this, 8);
    layout->addWidget(separatorLine());

    auto* title = new QWidget;
    QHBoxLayout* titleRow = rowLayout(title, 8);
    titleRow->addWidget(pickerTitle(QStringLiteral("버튼으로 구절 선택")));
    titleRow->addStretch(1);
    m_clear = new QPushButton(QStringLiteral("선택 해제"));
    m_clear->setObjectName(QStringLiteral("bibleQuickClearButton"));
    m_clear->setFlat(true);
    // Keeps the button from being triggered by Enter when the picker sits inside a dialog, which
    // Qt would otherwise allow for a push button there.
    m_clear->setAutoDefault(false);
    m_clear->setIcon(symbolIcon(QStringLiteral("xmark.circle"), m_clear->palette().color(QPalette::ButtonText), 14));
    showsFocusRing(m_clear);
    SermonMaterialsController& controller = m_context.controller;
    connect(m_clear, &QPushButton::clicked, this, [&controller] { controller.resetBibleQuickSelection(true); });
    titleRow->addWidget(m_clear);
    layout->addWidget(title);

    m_testamentHost = slot();
    auto* testamentRow = new QWidget;
    QHBoxLayout* testaments = rowLayout(testamentRow, 8);
    testaments->addWidget(caption(QStringLiteral("구분")));
    testaments->addWidget(m_testamentHost, 1);
    testamentRow->setFixedHeight(34);
    layout->addWidget(testamentRow);

    m_bookStrip = new HorizontalStrip;
    m_bookStrip->setObjectName(QStringLiteral("bible-book-scroll"));
    layout->addWidget(stripRow(QStringLiteral("성경"), m_bookStrip, 128, 8));

    m_chapterStrip = new HorizontalStrip;
    m_chapterStrip->setObjectName(QStringLiteral("bible-chapter-scroll"));
    m_chapterRow = stripRow(QStringLiteral("장"), m_chapterStrip, 40, 0);
    m_chapterRow->setObjectName(QStringLiteral("bibleChapterRow"));
    layout->addWidget(m_chapterRow);

    m_verseStrip = new HorizontalStrip;
    m_verseStrip->setObjectName(QStringLiteral("bibleVerseScroll"));
    m_verseRow = stripRow(QStringLiteral("절"), m_verseStrip, 40, 0);
    m_verseRow->setObjectName(QStringLiteral("bibleVerseRow"));
    layout->addWidget(m_verseRow);

    // Any of the listed fields runs all four rebuilds, because the rows depend on each other: the
    // translation affects testaments and book labels, and the book affects chapters and verses.
    // Each rebuild returns early when its compared data is equal, so a change of the verse ranges
    // alone replaces no buttons and only restyles them.
    connect(&m_context.state(), &StateSlice::changed, this, [this](const QString& field) {
        static const QStringList fields{
            QStringLiteral("bibleTranslation"),           QStringLiteral("bibleQuickBooks"),
            QStringLiteral("selectedBibleQuickTestament"), QStringLiteral("selectedBibleQuickBookID"),
            QStringLiteral("selectedBibleQuickChapters"),  QStringLiteral("selectedBibleQuickVerseRanges")};
        if (!fields.contains(field)) return;
        rebuildTestaments();
        rebuildBooks();
        rebuildChapters();
        rebuildVerses();
        restyle();
    });
    // Wraps a flat list as a single row, because the groups expect a list of rows. An empty list
    // gives no rows at all, not one empty row.
    const auto line = [](const QList<SermonChoiceButton*>& tiles) {
        return tiles.isEmpty() ? QList<QList<SermonChoiceButton*>>{} : QList<QList<SermonChoiceButton*>>{tiles};
    };
    // The groups receive functions, not button lists, because rebuilds replace the buttons and a
    // stored list would keep old pointers. They are created before the first restyle, which
    // refreshes them.
    m_tileGroups = {new TileGroup([this, line] { return line(testamentButtons()); }, this),
                    new TileGroup([this] { return bookRows(); }, this),
                    new TileGroup([this, line] { return line(chapterButtons()); }, this),
                    new TileGroup([this, line] { return line(verseButtons()); }, this)};
    rebuildTestaments();
    rebuildBooks();
    rebuildChapters();
    rebuildVerses();
    restyle();
}

void BibleQuickPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The constructor may have built the book row from an empty list. Loading waits until the
    // picker is shown and is requested again on each show while the list is still empty; a change
    // of the book field then fills the rows.
    if (m_context.state().bibleQuickBooks().isEmpty()) m_context.controller.loadBibleQuickBooks();
}

void BibleQuickPicker::rebuildTestaments() {
    const QList<BibleTestament> testaments = quickPickerTestaments(m_context.state().bibleTranslation());
    // Compares the testaments and not the translation, so switching between two translations that
    // offer the same testaments keeps the buttons.
    if (m_testaments && testaments == m_shownTestaments) return;
    m_shownTestaments = testaments;
    QWidget* buttons = buttonRow(8);
    SermonMaterialsController& controller = m_context.controller;
    for (BibleTestament testament : testaments) {
        const QString name = rawValue(testament);
        SermonChoiceButton* button =
            choiceButton(name, name, 72, false, QStringLiteral("bible-testament-") + name);
        // Stored as an int so that restyle can read it back and cast it to the enum without
        // parsing the label.
        button->setProperty("testament", int(testament));
        connect(button, &QAbstractButton::clicked, this,
                [&controller, testament] { controller.selectBibleQuickTestament(testament); });
        buttons->layout()->addWidget(button);
    }
    finish(buttons);
    place(m_testamentHost, m_testaments, buttons);
}

void BibleQuickPicker::rebuildBooks() {
    const SermonMaterialsState& s = m_context.state();
    const QList<BibleQuickBook> visible = m_context.controller.visibleBibleQuickBooks();
    // Part of the comparison below because it changes the labels without changing the book list.
    // Moving to a translation with the other reference form must rebuild the row even when the
    // books are equal.
    const bool latin = usesLatinReferenceForms(s.bibleTranslation());
    if (m_books && m_shownBooks && m_shownBooks->first == visible && m_shownLatin == latin) return;
    m_shownBooks = std::pair(visible, s.selectedBibleQuickTestament());
    m_shownLatin = latin;
    auto* rows = new QWidget;
    // Three rows of books within the area's 128 points, with the strip's ring room around them.
    QVBoxLayout* stack = columnLayout(rows, 6);
    SermonMaterialsController& controller = m_context.controller;
    for (const QList<BibleQuickBook>& line : SermonQuickPickers::bibleQuickBookRows(visible)) {
        QWidget* buttons = buttonRow(7);
        buttons->setObjectName(QStringLiteral("bibleBookRow"));
        for (const BibleQuickBook& book : line) {
            // Only the visible label switches to the short form. The tooltip, the object name and
            // the "bookName" property keep the full name, so restyle finds the selected book in
            // either form.
            SermonChoiceButton* button = choiceButton(latin ? book.short_ : book.name, book.name, 120, true,
                                                      QStringLiteral("bible-book-") + book.name);
            button->setProperty("bookName", book.name);
            // `book` is a reference into a local list, but this captures a copy of the whole book,
            // so the handler does not depend on that list.
            connect(button, &QAbstractButton::clicked, this, [&controller, book] { controller.selectBibleQuickBook(book); });
            buttons->layout()->addWidget(button);
        }
        finish(buttons);
        stack->addWidget(buttons);
    }
    // Takes up spare height below, so that the rows stay at the top when there are fewer of them.
    stack->addStretch(1);
    m_books = rows;
    m_bookStrip->replaceContent(rows);
}

void BibleQuickPicker::rebuildChapters() {
    const std::optional<BibleQuickBook> book = m_context.controller.selectedBibleQuickBook();
    // Runs before the early return, so the row's visibility is updated even when the buttons are
    // kept.
    showWhen(m_chapterRow, book.has_value());
    // On the first run with no book both sides are empty, and only the null check lets the build
    // go on. It then creates a row without buttons, which makes `m_chapters` valid for later
    // comparisons.
    if (m_chapters && book == m_shownChaptersOf) return;
    m_shownChaptersOf = book;
    QWidget* buttons = buttonRow(6);
    SermonMaterialsController& controller = m_context.controller;
    if (book) {
        for (auto chapter = book->versesByChapter.constBegin(); chapter != book->versesByChapter.constEnd(); ++chapter) {
            const qint64 c = chapter.key();
            const QString text = QString::number(c) + QStringLiteral("장");
            SermonChoiceButton* button =
                choiceButton(text, text, std::nullopt, false, QStringLiteral("bible-chapter-") + QString::number(c));
            button->setProperty("chapter", c);
            connect(button, &QAbstractButton::clicked, this, [&controller, c] { controller.selectBibleQuickChapter(c); });
            buttons->layout()->addWidget(button);
        }
    }
    finish(buttons);
    m_chapters = buttons;
    m_chapterStrip->replaceContent(buttons);
}

void BibleQuickPicker::rebuildVerses() {
    const std::optional<BibleQuickBook> book = m_context.controller.selectedBibleQuickBook();
    const std::set<qint64>& chapters = m_context.state().selectedBibleQuickChapters();
    // Verses are offered only for exactly one chapter: with {3} selected the row appears, with {3,
    // 4} or no chapter it is hidden.
    const bool shown = book && chapters.size() == 1;
    showWhen(m_verseRow, shown);
    std::optional<std::pair<QString, QList<qint64>>> key;
    // The 0 is only a filler for the hidden row; no verse button is created in that case, so it
    // never reaches the controller.
    const qint64 chapter = shown ? *chapters.begin() : 0;
    if (shown) key = std::pair(book->name, book->versesByChapter.value(chapter));
    if (m_verses && key == m_shownVersesOf) return;
    m_shownVersesOf = key;
    QWidget* buttons = buttonRow(6);
    SermonMaterialsController& controller = m_context.controller;
    if (key) {
        for (qint64 v : key->second) {
            const QString text = QString::number(v) + QStringLiteral("절");
            SermonChoiceButton* button = choiceButton(text, text, std::nullopt, false, {});
            button->setProperty("verse", v);
            connect(button, &QAbstractButton::clicked, this,
                    [&controller, v, chapter] { controller.selectBibleQuickVerse(v, chapter); });
            buttons->layout()->addWidget(button);
        }
    }
    finish(buttons);
    m_verses = buttons;
    m_verseStrip->replaceContent(buttons);
}

void BibleQuickPicker::restyle() {
    const SermonMaterialsState& s = m_context.state();
    // Clearing is possible only once a book is chosen; a testament choice alone does not enable
    // the button.
    m_clear->setEnabled(s.selectedBibleQuickBookID().has_value());
    for (SermonChoiceButton* button : testamentButtons())
        button->setSelected(BibleTestament(button->property("testament").toInt()) == s.selectedBibleQuickTestament());
    // The stored book is optional, and an empty optional equals no string, so without a chosen
    // book none of these buttons is selected.
    for (const QList<SermonChoiceButton*>& line : bookRows())
        for (SermonChoiceButton* button : line)
            button->setSelected(s.selectedBibleQuickBookID() == button->property("bookName").toString());
    // The state holds a set, so several chapters can be highlighted at once.
    for (SermonChoiceButton* button : chapterButtons())
        button->setSelected(s.selectedBibleQuickChapters().contains(button->property("chapter").toLongLong()));
    const std::set<qint64>& chapters = s.selectedBibleQuickChapters();
    const BibleQuickVerseRanges& ranges = s.selectedBibleQuickVerseRanges();
    // With one chapter selected this looks up that chapter's entry. With none or several, or when
    // the chapter has no entry, it is the end iterator, and the test below must check for that
    // before reading through it.
    const auto range = chapters.size() == 1 ? ranges.constFind(*chapters.begin()) : ranges.constEnd();
    for (SermonChoiceButton* button : verseButtons())
        button->setSelected(range != ranges.constEnd() && range->contains(button->property("verse").toLongLong()));
    // Comes last, when the rebuilds have already replaced the buttons and their selection is set,
    // because the groups' functions return the buttons as they are now.
    for (TileGroup* group : std::as_const(m_tileGroups)) group->refresh();
}

QList<SermonChoiceButton*> BibleQuickPicker::testamentButtons() const {
    return m_testaments ? m_testaments->findChildren<SermonChoiceButton*>() : QList<SermonChoiceButton*>{};
}

QList<QList<SermonChoiceButton*>> BibleQuickPicker::bookRows() const {
    QList<QList<SermonChoiceButton*>> rows;
    if (!m_books) return rows;
    // Only direct children with the row's object name count, so rebuildBooks and this lookup must
    // use the same name. Rows come back in the order they were added, which matches the order on
    // screen.
    for (QWidget* line : m_books->findChildren<QWidget*>(QStringLiteral("bibleBookRow"), Qt::FindDirectChildrenOnly))
        rows << line->findChildren<SermonChoiceButton*>();
    return rows;
}

QList<SermonChoiceButton*> BibleQuickPicker::chapterButtons() const {
    return m_chapters ? m_chapters->findChildren<SermonChoiceButton*>() : QList<SermonChoiceButton*>{};
}

QList<SermonChoiceButton*> BibleQuickPicker::verseButtons() const {
    return m_verses ? m_verses->findChildren<SermonChoiceButton*>() : QList<SermonChoiceButton*>{};
}

}  // namespace vm
