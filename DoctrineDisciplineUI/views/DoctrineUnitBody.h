#pragma once

#include <QHash>
#include <QList>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "DoctrineDisciplineUI/DoctrineContentRules.h"
#include "DoctrineDisciplineUI/DoctrineReaderValues.h"
#include "DoctrineDisciplineUI/views/DoctrineContentViews.h"
#include "DoctrineDisciplineUI/views/DoctrineSelectableTextBlock.h"
#include "doctrinecore/ContentUnits.h"
#include "doctrinecore/DoctrineDataSources.h"
#include "doctrinecore/SearchResults.h"

namespace vm {

class DoctrineBlockBox;

// One unit of the rule book, top to bottom: its hierarchy titles, each block in a box with its
// own source line, a divider and the unit's source line. The reader's full-text screen gives it
// the search highlight, the scroll request and the actions that carry reading positions and
// paragraph citations back to the model; the comparison screen gives none of them.
//
// The screen calls setContent on every change of the model. Titles and block boxes are kept by
// identifier and updated in place, so a new text size, highlight or scroll request never
// recreates a view: selections, scroll restoration and loaded pictures survive. Each title and
// box is the scroll anchor its identifier names (see anchor()).
class DoctrineUnitBody : public QWidget {
    Q_OBJECT
public:
    struct Content {
        ContentUnit unit;
        std::shared_ptr<DoctrineDataSource> source;  // where pictures come from
        double size = 17;                            // the reader's text size
        std::optional<SearchResult> highlight;
        std::optional<DoctrineReaderScrollRequest> scrollRequest;  // handed to every text block
        qint64 contentGeneration = 0;                              // likewise
    };

    // Each is optional; a missing one drops what would have gone to it.
    struct Actions {
        std::function<void(const DoctrineVisibleTextPosition&)> visibleTextPosition;
        std::function<void(qint64)> scrollWillApply;
        std::function<void(qint64)> scrollApplied;
        std::function<void(qint64)> scrollInterrupted;
        std::function<void(qint64)> scrollAttemptFailed;
        // When present, text blocks offer "이 문단 인용".
        std::function<void(const ContentBlockID&)> selectParagraph;
    };

    static inline const QString kCiteParagraph = QStringLiteral("이 문단 인용");
    static constexpr int kSpacing = 14;

    explicit DoctrineUnitBody(DoctrineContentEnvironment environment, QWidget* parent = nullptr);

    void setActions(Actions actions);
    void setContent(Content content);
    // Without measuring the text at a guessed width: the height follows heightForWidth.
    QSize sizeHint() const override { return m_column->sizeHint(); }
    const std::optional<Content>& content() const { return m_content; }

    // The view a scroll anchor names: "heading:" and a hierarchy component's identifier, or a
    // block's identifier; the first when several carry it; null when none does.
    QWidget* anchor(const QString& id) const;
    DoctrineBlockBox* blockBox(const ContentBlockID& id) const;
    // The hierarchy titles, in order.
    QList<DoctrineTextView*> titles() const;
    // Null until the first content.
    DoctrineSourceLink* unitSourceLink() const { return m_unitSource; }

private:
    void rebuild();
    DoctrineSelectableTextBlock::Callbacks forwardingCallbacks();

    DoctrineContentEnvironment m_environment;
    Actions m_actions;
    std::optional<Content> m_content;
    QVBoxLayout* m_column;
    // Made with the first content.
    QWidget* m_divider = nullptr;
    DoctrineSourceLink* m_unitSource = nullptr;
    // Views by identifier (a repeated identifier gets its place in the list appended).
    QHash<QString, DoctrineTextView*> m_titles;
    QHash<QString, DoctrineBlockBox*> m_boxes;
    QHash<QString, QWidget*> m_anchors;
    QList<QWidget*> m_order;
};

// The box of one block: what its payload shows, the paragraph citation button where it applies,
// and always the block's source line. Tinted when the search match lies in the block.
class DoctrineBlockBox : public QWidget {
    Q_OBJECT
public:
    explicit DoctrineBlockBox(const DoctrineContentEnvironment& environment, QWidget* parent = nullptr);

    void setBlock(const ContentBlock& block, const DoctrineUnitBody::Content& content,
                  const DoctrineSelectableTextBlock::Callbacks& callbacks,
                  std::function<void(const ContentBlockID&)> selectParagraph);

    DoctrineBlockContent form() const { return m_form; }
    // The table, picture, text view or text block; null for a block without content.
    QWidget* contentView() const { return m_content; }
    DoctrineSelectableTextBlock* textBlock() const;
    QPushButton* citeButton() const { return m_cite && !m_cite->isHidden() ? m_cite : nullptr; }
    DoctrineSourceLink* sourceLink() const { return m_source; }
    bool isTinted() const { return m_tinted; }
    // Without measuring the text at a guessed width: the height follows heightForWidth.
    QSize sizeHint() const override { return m_column->sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeContent(DoctrineBlockContent form);

    const DoctrineContentEnvironment& m_environment;
    QVBoxLayout* m_column;
    DoctrineBlockContent m_form = DoctrineBlockContent::none;
    QWidget* m_content = nullptr;
    QPushButton* m_cite = nullptr;
    DoctrineSourceLink* m_source;
    std::optional<ContentBlockID> m_blockID;
    std::function<void(const ContentBlockID&)> m_selectParagraph;
    bool m_tinted = false;
};

}  // namespace vm
