/*
 * Reconciles a column of widgets with each new content of a unit, reusing the views it already
 * has. Both setContent and setActions end in rebuild(), which claims existing titles and block
 * boxes by key, creates the ones that are lacking, retires those left unclaimed, and refills the
 * layout only when the sequence of widgets changed. Each box in turn keeps or replaces its inner
 * view according to the form of its block. Signals from text blocks travel the other way, through
 * callbacks that look up the body's current actions when they fire.
 */
#include "DoctrineDisciplineUI/views/DoctrineUnitBody.h"

#include <QPainter>

#include "DoctrineDisciplineUI/views/DoctrineTableView.h"
#include "Vellumark/common/views/ViewParts.h"
#include "suitekit/views/PlatformStyle.h"

namespace vm {

namespace {

constexpr int kBoxPadding = 8;
constexpr int kBoxSpacing = 6;

// The key of an identifier among those already seen: canonically equal identifiers are one,
// and a repeated one gets its occurrence appended so that each keeps its own view.
QString occurrenceKey(const QString& identifier, QHash<QString, int>& seen) {
    const QString key = unicode::nfc(identifier);
    // A key not seen before starts at 0, and the old count is what gets returned. Three blocks
    // named "a" thus get the keys "a", "a" + U+001F + "1" and "a" + U+001F + "2".
    const int occurrence = seen[key]++;
    return occurrence == 0 ? key : key + QChar(0x1F) + QString::number(occurrence);
}

// Views of content no longer shown go at once from the reader and are deleted on the next turn
// (one of them may be the sender of the call that led here).
template <class View>
void retire(QHash<QString, View*>& leftovers) {
    for (View* view : std::as_const(leftovers)) {
        if constexpr (std::is_same_v<View, DoctrineBlockBox>) {
            // Deletion is deferred, so the text block lives on until then and has to stop
            // observing now.
            if (DoctrineSelectableTextBlock* block = view->textBlock()) block->stopObserving();
        }
        view->hide();
        view->deleteLater();
    }
    leftovers.clear();
}

}  // namespace

// ---- Unit body ------------------------------------------------------------------------------

DoctrineUnitBody::DoctrineUnitBody(DoctrineContentEnvironment environment, QWidget* parent)
    : QWidget(parent), m_environment(std::move(environment)), m_column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("doctrine.unitBody"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(kSpacing);
}

void DoctrineUnitBody::setActions(Actions actions) {
    m_actions = std::move(actions);
    // Whether selectParagraph is set decides if the boxes offer their citation button, so new
    // actions need a rebuild. Before the first content there is nothing to build, and rebuild()
    // dereferences m_content.
    if (m_content) rebuild();
}

void DoctrineUnitBody::setContent(Content content) {
    m_content = std::move(content);
    rebuild();
}

DoctrineSelectableTextBlock::Callbacks DoctrineUnitBody::forwardingCallbacks() {
    // The body outlives its blocks; each call goes to the action set at that time, if any.
    const auto forward = [this](std::function<void(qint64)> Actions::*role) {
        return [this, role](qint64 generation) {
            if (const auto& action = m_actions.*role) action(generation);
        };
    };
    // The members are filled by position. The last four share one signature, so swapping two of
    // them would still compile but report the wrong scroll event.
    return {[this](const DoctrineVisibleTextPosition& position) {
                if (m_actions.visibleTextPosition) m_actions.visibleTextPosition(position);
            },
            forward(&Actions::scrollWillApply), forward(&Actions::scrollApplied),
            forward(&Actions::scrollInterrupted), forward(&Actions::scrollAttemptFailed)};
}

// Needs m_content to be set. The old maps are emptied by take() as views are claimed, so whatever
// remains in them afterwards belongs to no title or block of the new content.
void DoctrineUnitBody::rebuild() {
    const Content& content = *m_content;
    QList<QWidget*> order;
    QHash<QString, int> seen;
    QHash<QString, DoctrineTextView*> titles;
    QHash<QString, DoctrineBlockBox*> boxes;
    // Kept apart from the view maps because anchors use the plain identifier, without an
    // occurrence suffix.
    QHash<QString, QWidget*> anchors;
    QList<QWidget*> added;

    const QFont titleFont = systemFont(content.size + 2, QFont::DemiBold);
    for (const HierarchyComponent& component : content.unit.hierarchy) {
        const QString key = occurrenceKey(DoctrineUnitBodyRules::headingAnchor(component.id), seen);
        // Repeated identifiers are matched by occurrence: the second "a" of the new content takes
        // over the view of the second "a" of the old.
        DoctrineTextView* title = m_titles.take(key);
        if (!title) {
            title = new DoctrineTextView(this);
            title->setObjectName(QStringLiteral("doctrine.title"));
            added << title;
        }
        title->setHighlightedText(
            highlighted(component.displayTitle, DoctrineUnitBodyRules::headingRange(content.highlight, component)),
            titleFont);
        // Set only on a change, so that a rebuild with the same title does not announce a new name
        // to assistive tools.
        if (title->accessibleName() != component.displayTitle) title->setAccessibleName(component.displayTitle);
        titles.insert(key, title);
        const QString anchor = unicode::nfc(DoctrineUnitBodyRules::headingAnchor(component.id));
        if (!anchors.contains(anchor)) anchors.insert(anchor, title);
        order.append(title);
    }

    const auto callbacks = forwardingCallbacks();
    // Left empty when there is no action, which is how a box knows not to offer the button. The
    // wrapper tests the action again because it may have been replaced by the time of the click.
    std::function<void(const ContentBlockID&)> selectParagraph;
    if (m_actions.selectParagraph) {
        selectParagraph = [this](const ContentBlockID& id) {
            if (m_actions.selectParagraph) m_actions.selectParagraph(id);
        };
    }
    for (const ContentBlock& block : content.unit.blocks) {
        const QString key = occurrenceKey(block.id.rawValue(), seen);
        DoctrineBlockBox* box = m_boxes.take(key);
        if (!box) {
            // The box stores a reference to the environment, not a copy, so it is given the body's
            // own member and never a temporary.
            box = new DoctrineBlockBox(m_environment, this);
            added << box;
        }
        box->setBlock(block, content, callbacks, selectParagraph);
        boxes.insert(key, box);
        const QString anchor = unicode::nfc(block.id.rawValue());
        if (!anchors.contains(anchor)) anchors.insert(anchor, box);
        order.append(box);
    }
    // The divider and the source line are made together, once, and this one test stands for both.
    // They are in neither map, so retire() does not touch them.
    if (!m_divider) {
        m_divider = new QWidget(this);
        m_divider->setObjectName(QStringLiteral("doctrine.unitDivider"));
        m_divider->setFixedHeight(1);
        m_divider->setAutoFillBackground(true);
        m_divider->setBackgroundRole(QPalette::Mid);
        m_unitSource = new DoctrineSourceLink(m_environment.urlOpener, this);
        m_unitSource->setObjectName(QStringLiteral("doctrine.unitSource"));
        added << m_divider << m_unitSource;
    }
    m_unitSource->setPosition(content.unit.sourcePosition);
    order << m_divider << m_unitSource;

    // Must come after all claims and before the maps are overwritten; otherwise the unclaimed
    // views would stay visible as children that nothing tracks.
    retire(m_titles);
    retire(m_boxes);
    m_titles = std::move(titles);
    m_boxes = std::move(boxes);
    m_anchors = std::move(anchors);
    // Compares widget pointers, so a new text size or highlight leaves the layout alone, while an
    // added, removed or moved view refills it. Deleting a taken item frees only the layout's
    // wrapper; the widget itself remains a child of the body.
    if (order != m_order) {
        while (QLayoutItem* item = m_column->takeAt(0)) delete item;
        for (QWidget* view : std::as_const(order)) m_column->addWidget(view);
        // A column of its own heights: room to spare stays below it.
        m_column->addStretch(1);
        m_order = std::move(order);
    }
    // Done last, once the new views have their place in the column.
    for (QWidget* view : std::as_const(added)) doctrineShowAdded(view);
}

QWidget* DoctrineUnitBody::anchor(const QString& id) const {
    // The keys were stored in NFC, so the lookup has to normalize too: an "é" written as one code
    // point or as two finds the same view.
    return m_anchors.value(unicode::nfc(id));
}

DoctrineBlockBox* DoctrineUnitBody::blockBox(const ContentBlockID& id) const {
    // Later boxes of a repeated identifier sit under suffixed keys and cannot be reached through
    // the plain one.
    return m_boxes.value(unicode::nfc(id.rawValue()));
}

QList<DoctrineTextView*> DoctrineUnitBody::titles() const {
    QList<DoctrineTextView*> titles;
    // The hash has no order, so the titles are read from the laid-out sequence. Text views inside
    // block boxes are not entries of m_order and are not returned.
    for (QWidget* view : m_order) {
        if (auto* title = qobject_cast<DoctrineTextView*>(view)) titles.append(title);
    }
    return titles;
}

// ---- Block box ------------------------------------------------------------------------------

DoctrineBlockBox::DoctrineBlockBox(const DoctrineContentEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_environment(environment), m_column(new QVBoxLayout(this)),
      m_source(new DoctrineSourceLink(environment.urlOpener, this)) {
    setObjectName(QStringLiteral("doctrine.block"));
    m_column->setContentsMargins(kBoxPadding, kBoxPadding, kBoxPadding, kBoxPadding);
    m_column->setSpacing(kBoxSpacing);
    // The source line is the fixed point of the column: content goes in at index 0 and the
    // citation button just before the source line, giving content, button, source.
    m_column->addWidget(m_source);
    m_source->setObjectName(QStringLiteral("doctrine.sourceLink"));
}

DoctrineSelectableTextBlock* DoctrineBlockBox::textBlock() const {
    // The cast relies on m_form naming the real type of m_content; setBlock changes the two
    // together.
    return m_form == DoctrineBlockContent::selectableText ? static_cast<DoctrineSelectableTextBlock*>(m_content)
                                                          : nullptr;
}

// The class made for each form must match the cast that setBlock applies for it. The caller puts
// the result into the layout.
QWidget* DoctrineBlockBox::makeContent(DoctrineBlockContent form) {
    switch (form) {
    case DoctrineBlockContent::table: {
        auto* table = new DoctrineTableView(this);
        table->setObjectName(QStringLiteral("doctrine.table"));
        return table;
    }
    case DoctrineBlockContent::image: {
        // The queue is dereferenced here and for text blocks, so the environment must carry one
        // before such a block is shown.
        auto* image = new DoctrineLocalImage(*m_environment.queue, m_environment.work, this);
        image->setObjectName(QStringLiteral("doctrine.image"));
        return image;
    }
    case DoctrineBlockContent::headingText:
    case DoctrineBlockContent::attachmentText: {
        auto* text = new DoctrineTextView(this);
        text->setObjectName(QStringLiteral("doctrine.blockText"));
        return text;
    }
    case DoctrineBlockContent::selectableText: {
        auto* block = new DoctrineSelectableTextBlock(*m_environment.queue, this);
        block->setObjectName(QStringLiteral("doctrine.textBlock"));
        return block;
    }
    case DoctrineBlockContent::none:
        break;
    }
    return nullptr;
}

void DoctrineBlockBox::setBlock(const ContentBlock& block, const DoctrineUnitBody::Content& content,
                                const DoctrineSelectableTextBlock::Callbacks& callbacks,
                                std::function<void(const ContentBlockID&)> selectParagraph) {
    m_blockID = block.id;
    const DoctrineBlockContent form = DoctrineUnitBodyRules::content(block);
    // A view survives as long as the form stays the same. Going from headingText to attachmentText
    // replaces it even though both use a DoctrineTextView. Deleting the old widget also takes it
    // out of the layout.
    if (form != m_form) {
        delete m_content;
        m_form = form;
        m_content = makeContent(form);
        if (m_content) {
            m_column->insertWidget(0, m_content);
            doctrineShowAdded(m_content);
        }
    }
    const auto textRange = DoctrineUnitBodyRules::textRange(content.highlight, block);
    // Each branch dereferences the payload its form implies, so DoctrineUnitBodyRules::content may
    // name a form only for a block that has that payload.
    switch (form) {
    case DoctrineBlockContent::table:
        static_cast<DoctrineTableView*>(m_content)
            ->setTable(*block.table, content.size, DoctrineUnitBodyRules::tableMatch(content.highlight, block));
        break;
    case DoctrineBlockContent::image:
        static_cast<DoctrineLocalImage*>(m_content)->setImage(*block.image, content.source);
        break;
    case DoctrineBlockContent::headingText:
    case DoctrineBlockContent::attachmentText: {
        auto* text = static_cast<DoctrineTextView*>(m_content);
        const bool heading = form == DoctrineBlockContent::headingText;
        text->setHighlightedText(highlighted(*block.rawText, textRange),
                                 systemFont(content.size, heading ? QFont::DemiBold : QFont::Normal));
        if (text->accessibleName() != *block.rawText) text->setAccessibleName(*block.rawText);
        break;
    }
    case DoctrineBlockContent::selectableText:
        textBlock()->setDescription({*block.rawText, content.size, false, textRange, content.unit.editionID,
                                     content.unit.id, block.id, content.contentGeneration, content.scrollRequest,
                                     callbacks});
        break;
    case DoctrineBlockContent::none:
        break;
    }

    // Stored before the test below, which reads the member; the parameter has been moved from.
    m_selectParagraph = std::move(selectParagraph);
    const bool cites = form == DoctrineBlockContent::selectableText && m_selectParagraph;
    if (cites && !m_cite) {
        m_cite = new QPushButton(DoctrineUnitBody::kCiteParagraph, this);
        m_cite->setObjectName(QStringLiteral("doctrine.citeParagraph"));
        m_cite->setFont(textStyleFont(TextStyle::caption));
        // Inside a dialog a push button would otherwise become an auto-default one and answer the
        // Enter key.
        m_cite->setAutoDefault(false);
        m_cite->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_column->insertWidget(m_column->indexOf(m_source), m_cite, 0, Qt::AlignLeading);
        // Connected once for the life of the button. The block and the action are read at the
        // click, so a box updated to another block cites that one.
        connect(m_cite, &QPushButton::clicked, this, [this] {
            if (m_selectParagraph && m_blockID) m_selectParagraph(*m_blockID);
        });
        doctrineShowAdded(m_cite);
    }
    // A button no longer needed is hidden and kept for reuse; citeButton() then returns null.
    if (m_cite) m_cite->setVisible(cites);

    m_source->setPosition(block.sourcePosition);
    const bool tinted = DoctrineUnitBodyRules::holdsMatch(content.highlight, block);
    // Repaints only when the tint switches on or off, not on each update of the content.
    if (tinted != m_tinted) {
        m_tinted = tinted;
        update();
    }
}

void DoctrineBlockBox::paintEvent(QPaintEvent*) {
    if (!m_tinted) return;
    QPainter painter(this);
    // Fills the whole box, padding included. It shows through a DoctrineTextView inside, which
    // paints no background of its own.
    painter.fillRect(rect(), viewParts::accent(palette(), 0.08));
}

}  // namespace vm
