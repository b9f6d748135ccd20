#pragma once

#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "Vellumark/sermon/views/SermonViewParts.h"

namespace vm {

// The grid of responsive-reading numbers: a click writes the reading's query and previews it.
// The tile of the typed number is highlighted; typing restyles the tiles and never rebuilds them.
class ResponsiveReadingQuickPicker : public QWidget {
    Q_OBJECT
public:
    explicit ResponsiveReadingQuickPicker(const SermonViewContext& context, QWidget* parent = nullptr);

    sermonViews::SermonChoiceButton* tile(qint64 number) const { return m_tiles.value(number); }
    QWidget* grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildIfNumbersChanged();
    void restyle();

    SermonViewContext m_context;
    QPointer<QWidget> m_grid;
    QList<qint64> m_numbers;
    QHash<qint64, sermonViews::SermonChoiceButton*> m_tiles;
    QWidget* m_gridHost = nullptr;
};

// The hymns in pages of 100: a page tile shows its numbers, a number tile writes the hymn's
// query and previews its lyrics and picture.
class HymnQuickPicker : public QWidget {
    Q_OBJECT
public:
    explicit HymnQuickPicker(const SermonViewContext& context, QWidget* parent = nullptr);

    sermonViews::SermonChoiceButton* pageTile(qint64 start) const { return m_pageTiles.value(start); }
    sermonViews::SermonChoiceButton* numberTile(qint64 number) const { return m_numberTiles.value(number); }
    QList<sermonViews::SermonChoiceButton*> numberTiles() const;
    QWidget* pageGrid() const { return m_pageGrid; }
    QWidget* numberGrid() const { return m_numberGrid; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildIfChanged();
    void restyle();

    SermonViewContext m_context;
    QWidget* m_pagesHost = nullptr;
    QWidget* m_numbersHost = nullptr;
    QPointer<QWidget> m_pageGrid;
    QPointer<QWidget> m_numberGrid;
    QList<HymnQuickPage> m_pages;
    QList<qint64> m_numbers;
    bool m_built = false;
    QHash<qint64, sermonViews::SermonChoiceButton*> m_pageTiles;
    QHash<qint64, sermonViews::SermonChoiceButton*> m_numberTiles;
};

// The Bible picker: a testament, a book, a run of chapters and, within one chapter, a range of
// verses; each click writes the reference of the selection into the Bible field. The books are
// loaded whenever the picker comes into view without them.
class BibleQuickPicker : public QWidget {
    Q_OBJECT
public:
    explicit BibleQuickPicker(const SermonViewContext& context, QWidget* parent = nullptr);

    QPushButton* clearButton() const { return m_clear; }
    QList<sermonViews::SermonChoiceButton*> testamentButtons() const;
    // The books as laid out, row by row.
    QList<QList<sermonViews::SermonChoiceButton*>> bookRows() const;
    QWidget* chapterRow() const { return m_chapterRow; }
    QWidget* verseRow() const { return m_verseRow; }
    QList<sermonViews::SermonChoiceButton*> chapterButtons() const;
    QList<sermonViews::SermonChoiceButton*> verseButtons() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildTestaments();
    void rebuildBooks();
    void rebuildChapters();
    void rebuildVerses();
    void restyle();

    SermonViewContext m_context;
    QPushButton* m_clear = nullptr;
    QWidget* m_testamentHost = nullptr;
    sermonViews::HorizontalStrip* m_bookStrip = nullptr;
    QWidget* m_chapterRow = nullptr;
    sermonViews::HorizontalStrip* m_chapterStrip = nullptr;
    QWidget* m_verseRow = nullptr;
    sermonViews::HorizontalStrip* m_verseStrip = nullptr;
    QPointer<QWidget> m_testaments;
    QPointer<QWidget> m_books;
    QPointer<QWidget> m_chapters;
    QPointer<QWidget> m_verses;
    // What the rows were built for.
    QList<BibleTestament> m_shownTestaments;
    std::optional<std::pair<QList<BibleQuickBook>, BibleTestament>> m_shownBooks;
    std::optional<BibleQuickBook> m_shownChaptersOf;
    std::optional<std::pair<QString, QList<qint64>>> m_shownVersesOf;
    bool m_shownLatin = false;
    // Each row of tiles is one Tab stop; the arrows move within it.
    QList<sermonViews::TileGroup*> m_tileGroups;
};

}  // namespace vm
