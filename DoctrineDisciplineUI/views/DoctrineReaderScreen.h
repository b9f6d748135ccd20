#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QWidget>
#include <memory>
#include <optional>

#include "DoctrineDisciplineUI/DoctrineDisciplineModel.h"
#include "DoctrineDisciplineUI/views/DoctrineContentViews.h"
#include "DoctrineDisciplineUI/views/DoctrineTableOfContentsView.h"
#include "DoctrineDisciplineUI/views/DoctrineUnitBody.h"

namespace vm {

// The reader's first tab, "전문": the table of contents beside the open unit with its edition
// and regulation, the bookmark and citation buttons and the unit's blocks. It turns the model's
// element-level scroll requests into scroll positions (exact ones are the text blocks' own) and
// carries reading positions, scroll events and paragraph citations back to the model.
//
// Each part follows only the model's signals it shows: the table of contents its contents and
// open unit, the unit body the open unit, the scroll request and the text size; a library save
// only relabels the bookmark button.
//
// A unit opened with nowhere to scroll to shows from its top. Once the reader has scrolled for
// a unit just opened, a search hit it opened takes the focus (its paragraph, ringed), and a
// focused control the scroll left out of view gives the focus to one in view.
class ReaderScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSelectUnit = QStringLiteral("원문을 선택하세요");
    static inline const QString kSelectUnitDetail = QStringLiteral("목차에서 읽을 위치를 선택하세요.");
    static inline const QString kCiteUnit = QStringLiteral("이 항목 인용");
    static inline const QString kParagraphNotice = QStringLiteral("선택한 문단을 인용합니다");
    static inline const QString kRegulationAnchor = QStringLiteral("regulation");

    ReaderScreen(DoctrineDisciplineModel& model, DoctrineContentEnvironment environment,
                 QWidget* parent = nullptr);
    ~ReaderScreen() override;

    QSplitter* splitter() const { return m_splitter; }
    TOCTreeView* tableOfContents() const { return m_toc; }
    QScrollArea* unitScrollArea() const { return m_unitScroll; }
    QWidget* emptyState() const { return m_empty; }
    QWidget* unitColumn() const { return m_unitColumn; }
    QLabel* editionLine() const { return m_edition; }
    DoctrineTextView* regulationTitle() const { return m_regulation; }
    QPushButton* bookmarkButton() const { return m_bookmark; }
    QPushButton* citeButton() const { return m_cite; }
    QWidget* paragraphNotice() const { return m_notice; }
    DoctrineUnitBody* unitBody() const { return m_body; }
    // How many times the unit body was handed content; a change it does not show leaves it be.
    int unitBodyUpdates() const { return m_bodyUpdates; }
    // The view a scroll identifier names in the unit pane: "regulation" or one of the body's.
    QWidget* anchor(const QString& id) const;
    // What takes the focus for the view an identifier names: a block's paragraph, table or
    // picture (its source link when it shows none), or the title itself.
    QWidget* focusView(const QString& id) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildContentsPane();
    QWidget* buildUnitPane();
    void showUnit();
    void updateBody();
    void showEdition();
    void showRegulation();
    void showBookmark();
    void showNotice();
    void updateCiteButton();
    void restartScrollTask();
    void cancelScrollTask();
    void scrollToAnchor(const QString& id);
    void settleFocusLater();
    void settleFocus();
    void focusMoved(QWidget* now);
    bool showsInUnitPane(const QWidget* widget) const;

    DoctrineDisciplineModel& m_model;
    DoctrineContentEnvironment m_environment;
    QSplitter* m_splitter = nullptr;
    TOCTreeView* m_toc = nullptr;
    QScrollArea* m_unitScroll = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_unitColumn = nullptr;
    QLabel* m_edition = nullptr;
    DoctrineTextView* m_regulation = nullptr;
    QPushButton* m_bookmark = nullptr;
    QPushButton* m_cite = nullptr;
    QWidget* m_notice = nullptr;
    DoctrineUnitBody* m_body = nullptr;
    int m_bodyUpdates = 0;
    // The running scroll task: the request generation it serves and its cancellation flag.
    std::optional<qint64> m_scrollKey;
    std::shared_ptr<bool> m_scrollCancelled;
    // The scroll identifier of the search hit the unit was opened at, until it has the focus.
    std::optional<QString> m_hitToFocus;
    // The exact request whose line the reader holds at the top, once it got there, and where the
    // screen left the focus for it: a focus the person moves elsewhere ends the hold.
    std::optional<qint64> m_heldGeneration;
    QPointer<QWidget> m_heldFocus;
    bool m_holdSettled = false;
    bool m_settlingFocus = false;
};

}  // namespace vm
