#pragma once

// The reader's search, comparison and library tabs. Each keeps no data of its own: it shows the
// model's fields and calls its operations, and redraws only on the signals of what it shows.

#include <QComboBox>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "DoctrineDisciplineUI/DoctrineDisciplineModel.h"
#include "DoctrineDisciplineUI/views/DoctrineContentViews.h"

namespace vm {

class DoctrineUnitBody;
class LazyColumn;
class LineLimitedLabel;

namespace doctrineViews {
class DoctrinePlainButton;
}

// "검색": a literal search of the selected edition; a hit opens in the reading tab, marked.
class SearchScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kPlaceholder = QStringLiteral("조문·제목·본문·표 검색");
    static inline const QString kHint =
        QStringLiteral("검색어를 입력하면 선택한 판본의 원문 위치로 이동할 수 있습니다.");
    static constexpr int kExcerptLines = 4;

    explicit SearchScreen(DoctrineDisciplineModel& model, QWidget* parent = nullptr);

    QLineEdit* queryField() const { return m_field; }
    QPushButton* searchButton() const { return m_search; }
    QWidget* progressRow() const { return m_progress; }
    QLabel* countLine() const { return m_count; }
    QLabel* hint() const { return m_hint; }
    LazyColumn* resultList() const { return m_list; }
    // The result rows made, those in view and around it, in the model's order.
    QList<doctrineViews::DoctrinePlainButton*> rows() const;

private:
    void showQuery();
    void showResults();
    QWidget* resultRow(const SearchResult& hit);
    int estimatedRowHeight(const SearchResult& hit, int width) const;

    DoctrineDisciplineModel& m_model;
    QLineEdit* m_field;
    QPushButton* m_search;
    QWidget* m_progress;
    QLabel* m_count;
    LazyColumn* m_list;
    QLabel* m_hint;
    QList<SearchResult> m_shownResults;
};

// "개정 비교": one comparison row of two editions at a time, with both sides' full text, the
// review warning and the evidence; steps through the rows of the chosen kind of change.
class CompareScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kEmptyTitle = QStringLiteral("표시할 비교 항목이 없습니다");
    static inline const QString kEmptyDetail = QStringLiteral(
        "다른 변경 종류를 선택하거나 판본을 확인하세요. 공백만 달라진 항목은 기본적으로 제외합니다.");
    static inline const QString kReviewWarning =
        QStringLiteral("대응 관계를 확인해야 합니다. 신설·삭제로 단정하지 않습니다.");
    static inline const QString kNoCounterpart =
        QStringLiteral("대응 원문이 없습니다. 위의 검토 상태와 근거를 확인하세요.");
    static inline const QString kNoEvidence = QStringLiteral("확인 근거가 아직 없습니다.");
    static constexpr int kSideMinimum = 150;
    static constexpr int kEvidenceMaximum = 130;
    static constexpr int kFilterMaximum = 230;

    CompareScreen(DoctrineDisciplineModel& model, DoctrineContentEnvironment environment,
                  QWidget* parent = nullptr);
    ~CompareScreen() override;

    QComboBox* fromPicker() const { return m_from; }
    QComboBox* toPicker() const { return m_to; }
    QComboBox* filterPicker() const { return m_filter; }
    QPushButton* compareButton() const { return m_compare; }
    QPushButton* previousButton() const { return m_previous; }
    QPushButton* nextButton() const { return m_next; }
    QWidget* progressRow() const { return m_progress; }
    QWidget* emptyState() const { return m_empty; }
    QWidget* rowView() const { return m_row; }
    QLabel* headerLine() const { return m_header; }
    QLabel* reviewWarning() const { return m_warning; }
    QSplitter* sides() const { return m_sides; }
    QToolButton* evidenceToggle() const { return m_evidenceToggle; }
    QWidget* evidence() const { return m_evidence; }
    // The unit bodies of one side (0 left, 1 right), in order.
    QList<DoctrineUnitBody*> bodies(int side) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fillEditionPickers();
    void showSelection();
    void showRow();
    void fillSide(int side, const QList<ContentUnit>& units, const std::optional<EditionID>& edition);
    void fillEvidence(const QList<CrosswalkEvidence>& evidence);
    void resizeSides();

    DoctrineDisciplineModel& m_model;
    DoctrineContentEnvironment m_environment;
    QComboBox* m_from;
    QComboBox* m_to;
    QComboBox* m_filter;
    QPushButton* m_compare;
    QPushButton* m_previous;
    QPushButton* m_next;
    QWidget* m_progress;
    QWidget* m_empty;
    QWidget* m_row;
    QLabel* m_header;
    QLabel* m_warning;
    QSplitter* m_sides;
    QScrollArea* m_sideAreas[2];
    QToolButton* m_evidenceToggle;
    QScrollArea* m_evidence;
    // What the screen last saw, to tell which of the comparison fields changed.
    std::optional<EditionID> m_shownFrom;
    std::optional<EditionID> m_shownTo;
    std::optional<ComparisonChange> m_shownFilter;
    // The row on screen, so a change elsewhere does not rebuild its bodies.
    std::optional<DoctrineComparisonResult> m_shownRow;
    QFuture<void> m_appearanceLoad;
};

// "보관함": the bookmarks, the recently opened units and the last position of each edition.
class LibraryScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNoBookmarks = QStringLiteral("저장한 항목이 없습니다.");
    static inline const QString kNoRecent = QStringLiteral("최근 읽은 항목이 없습니다.");
    static inline const QString kUntitled = QStringLiteral("저장한 원문 열기");
    static inline const QString kUnknownEdition = QStringLiteral("판본 확인 필요");

    explicit LibraryScreen(DoctrineDisciplineModel& model, QWidget* parent = nullptr);

    // The entry buttons of each section, in order, and the bookmarks' "제거" buttons.
    QList<doctrineViews::DoctrinePlainButton*> bookmarkEntries() const { return m_bookmarks; }
    QList<QPushButton*> removeButtons() const { return m_removes; }
    QList<doctrineViews::DoctrinePlainButton*> recentEntries() const { return m_recent; }
    QList<doctrineViews::DoctrinePlainButton*> lastReadEntries() const { return m_lastRead; }
    QLabel* noBookmarks() const { return m_noBookmarks; }
    QLabel* noRecent() const { return m_noRecent; }
    // The title and edition line an entry shows.
    static QString entryTitle(const doctrineViews::DoctrinePlainButton* entry);
    static QString entryEdition(const doctrineViews::DoctrinePlainButton* entry);

private:
    void rebuild();
    doctrineViews::DoctrinePlainButton* entry(const ContentUnitID& unit, const EditionID& edition,
                                              const std::optional<DoctrineLastReadPosition>& lastRead);

    DoctrineDisciplineModel& m_model;
    QVBoxLayout* m_bookmarkColumn;
    QVBoxLayout* m_recentColumn;
    QVBoxLayout* m_lastReadColumn;
    QLabel* m_noBookmarks;
    QLabel* m_noRecent;
    QList<doctrineViews::DoctrinePlainButton*> m_bookmarks;
    QList<QPushButton*> m_removes;
    QList<doctrineViews::DoctrinePlainButton*> m_recent;
    QList<doctrineViews::DoctrinePlainButton*> m_lastRead;
};

}  // namespace vm
