/*
 * Shows the open rule-book unit beside a contents tree and brings the place the model asks for
 * into view. Model signals drive it: their handlers reread the model and refresh what depends on
 * it, while clicks and the body's callbacks go back to the model. A scroll request takes one of
 * two ways: a queued task here scrolls to an element-level target, while an exact one is left to
 * the body, which reports back through its actions. Once either has scrolled, the focus is settled
 * so that the keyboard follows the reading. Request generations tie tasks, reports and the held
 * line together.
 */
#include "DoctrineDisciplineUI/views/DoctrineReaderScreen.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHideEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QShowEvent>

#include "DoctrineDisciplineUI/DoctrineReaderViewRules.h"
#include "DoctrineDisciplineUI/views/DoctrineReaderViewParts.h"
#include "Vellumark/common/views/ViewParts.h"
#include "platform/core/MainQueue.h"
#include "suitekit/views/PlatformStyle.h"

namespace vm {

namespace {

// Widths in pixels. The minimum and maximum bound what the splitter handle can do to the contents
// pane; the ideal is only its starting size.
constexpr int kContentsMinimum = 130;
constexpr int kContentsIdeal = 210;
constexpr int kContentsMaximum = 350;
constexpr int kUnitMinimum = 220;

}  // namespace

// Builds both panes before connecting anything, since the handlers use the widgets the build
// methods create. The model is held by reference and must outlive the screen. The two calls at the
// end show what the model already holds, for which no signal will come.
ReaderScreen::ReaderScreen(DoctrineDisciplineModel& model, DoctrineContentEnvironment environment,
                           QWidget* parent)
    : QWidget(parent), m_model(model), m_environment(std::move(environment)) {
    setObjectName(QStringLiteral("doctrine.readerScreen"));
    auto* layout = viewParts::column(0, this);
    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setObjectName(QStringLiteral("doctrine.readerSplit"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(buildContentsPane());
    m_splitter->addWidget(buildUnitPane());
    // When the window is resized the unit pane takes the change and the contents pane keeps its
    // width.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({kContentsIdeal, 600});
    layout->addWidget(m_splitter);

    connect(&m_model, &DoctrineDisciplineModel::contentsChanged, this, [this] {
        m_toc->setEntries(m_model.toc());
        showRegulation();
        updateCiteButton();
    });
    connect(&m_model, &DoctrineDisciplineModel::readerContentChanged, this, [this] {
        m_toc->setCurrentUnit(m_model.currentUnit() ? std::optional(m_model.currentUnit()->id)
                                                    : std::nullopt);
        showUnit();
        const auto& request = m_model.readerScrollRequest();
        // Only a unit opened with both a highlight and a scroll request has a hit to focus. Any
        // other change of content clears the hit, so one left from the unit before cannot draw the
        // focus later.
        m_hitToFocus = m_model.highlight() && request ? std::optional(request->targetID) : std::nullopt;
        // With a request, the scroll position and the focus are left to whoever carries the
        // request out; resetting the bars here would compete with it.
        if (request) return;
        // Nowhere to go: the unit reads from its start, not at the place the one before was left.
        m_unitScroll->verticalScrollBar()->setValue(0);
        m_unitScroll->horizontalScrollBar()->setValue(0);
        settleFocusLater();
    });
    connect(&m_model, &DoctrineDisciplineModel::readerScrollRequestChanged, this, [this] {
        const auto& request = m_model.readerScrollRequest();
        // A hold lasts only as long as its own request. With generation 7 held, a change that
        // still carries 7 keeps the hold, while 8 or no request at all drops it.
        if (!request || request->generation != m_heldGeneration) m_heldGeneration.reset();
        // The body gets the request first, because exact targets are its to carry out; the task
        // started next serves the element-level ones.
        updateBody();
        restartScrollTask();
    });
    // This signal covers the whole application, so focusMoved has to sort out the changes that
    // concern this window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
    connect(&m_model, &DoctrineDisciplineModel::textSizeChanged, this, &ReaderScreen::updateBody);
    connect(&m_model, &DoctrineDisciplineModel::editionsChanged, this, [this] {
        showEdition();
        updateCiteButton();
    });
    connect(&m_model, &DoctrineDisciplineModel::libraryChanged, this, &ReaderScreen::showBookmark);
    connect(&m_model, &DoctrineDisciplineModel::selectedCitationBlockIDChanged, this, [this] {
        showNotice();
        updateCiteButton();
    });
    connect(&m_model, &DoctrineDisciplineModel::citationChanged, this, &ReaderScreen::updateCiteButton);

    m_toc->setEntries(m_model.toc());
    showUnit();
}

// A waiting task shares the cancel flag and tests it before anything else, so setting it here
// makes the task return without touching the destroyed screen.
ReaderScreen::~ReaderScreen() {
    cancelScrollTask();
}

QWidget* ReaderScreen::buildContentsPane() {
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("doctrine.contentsPane"));
    pane->setMinimumWidth(kContentsMinimum);
    pane->setMaximumWidth(kContentsMaximum);
    auto* column = viewParts::column(6, pane);
    column->setContentsMargins(12, 12, 12, 12);
    QLabel* heading = viewParts::label(QStringLiteral("목차"), textStyleFont(TextStyle::headline));
    heading->setObjectName(QStringLiteral("doctrine.contentsHeading"));
    column->addWidget(heading);
    m_toc = new TOCTreeView;
    m_toc->setOpen([this](const ContentUnitID& unit) { m_model.open(unit, std::nullopt); });
    column->addWidget(m_toc, 1);
    return pane;
}

// The placeholder and the unit column sit in the same scrolled content, and showUnit shows one of
// them at a time. The widgets made here get their text and state later, from the show and update
// methods.
QWidget* ReaderScreen::buildUnitPane() {
    m_unitScroll = viewParts::contentScrollArea(QStringLiteral("doctrine.unitScroll"), viewParts::TextWidth::steady);
    m_unitScroll->setMinimumWidth(kUnitMinimum);
    auto* content = new doctrineViews::DoctrineTextColumn;
    content->setObjectName(QStringLiteral("doctrine.unitPane"));
    auto* pane = viewParts::column(0, content);

    m_empty = new DoctrineEmptyState(kSelectUnit, kSelectUnitDetail);
    m_empty->setObjectName(QStringLiteral("doctrine.noUnit"));
    pane->addWidget(m_empty, 1);

    m_unitColumn = new doctrineViews::DoctrineTextColumn;
    m_unitColumn->setObjectName(QStringLiteral("doctrine.unitColumn"));
    auto* column = viewParts::column(12, m_unitColumn);
    column->setContentsMargins(16, 16, 16, 16);
    m_edition = doctrineViews::secondaryLabel({}, textStyleFont(TextStyle::caption),
                                              QStringLiteral("doctrine.editionLine"));
    column->addWidget(m_edition);
    m_regulation = new DoctrineTextView;
    m_regulation->setObjectName(QStringLiteral("doctrine.regulationTitle"));
    column->addWidget(m_regulation);

    auto* buttons = new QWidget;
    auto* row = viewParts::row(8, buttons);
    m_bookmark = doctrineViews::button(QStringLiteral("즐겨찾기"), QStringLiteral("doctrine.bookmark"));
    m_bookmark->setIcon(
        viewParts::symbolIcon(QStringLiteral("bookmark"), m_bookmark->palette().color(QPalette::ButtonText)));
    connect(m_bookmark, &QPushButton::clicked, this, [this] {
        if (m_model.currentUnit()) m_model.toggleBookmark(*m_model.currentUnit());
    });
    m_cite = doctrineViews::button(kCiteUnit, QStringLiteral("doctrine.citeUnit"));
    m_cite->setIcon(
        viewParts::symbolIcon(QStringLiteral("text.quote"), m_cite->palette().color(QPalette::ButtonText)));
    // No block is passed here, unlike in selectParagraph below, which names the paragraph to cite.
    connect(m_cite, &QPushButton::clicked, this, [this] { m_model.prepareCitation(std::nullopt); });
    row->addWidget(m_bookmark);
    row->addWidget(m_cite);
    row->addStretch(1);
    column->addWidget(buttons);

    m_notice = new QWidget;
    m_notice->setObjectName(QStringLiteral("doctrine.paragraphNotice"));
    auto* notice = viewParts::row(6, m_notice);
    notice->addWidget(viewParts::symbol(QStringLiteral("text.quote"),
                                        textStyleMetrics(TextStyle::caption).pointSize,
                                        [](const QPalette& p) { return p.color(QPalette::WindowText); }));
    notice->addWidget(viewParts::label(kParagraphNotice, textStyleFont(TextStyle::caption)));
    notice->addStretch(1);
    m_notice->setAccessibleName(kParagraphNotice);
    column->addWidget(m_notice);

    m_body = new DoctrineUnitBody(m_environment);
    DoctrineUnitBody::Actions actions;
    actions.visibleTextPosition = [this](const DoctrineVisibleTextPosition& position) {
        m_model.recordVisibleTextPosition(position);
    };
    actions.scrollWillApply = [this](qint64 generation) { m_model.scrollWillApply(generation); };
    // The model's request is read again after the completion is reported, as that call may have
    // changed it. A hold starts only if the request is still this generation and exact. It starts
    // unsettled, so focus moves before the queued settleFocus do not end it.
    actions.scrollApplied = [this](qint64 generation) {
        m_model.completeProgrammaticScroll(generation);
        const auto& request = m_model.readerScrollRequest();
        if (request && request->generation == generation && request->isExact()) {
            m_heldGeneration = generation;
            m_heldFocus = nullptr;
            m_holdSettled = false;
        }
        settleFocusLater();
    };
    actions.scrollInterrupted = [this](qint64 generation) { m_model.scrollInterrupted(generation); };
    // A failed attempt starts no hold, but the focus is still settled, since no scroll will follow
    // to do it.
    actions.scrollAttemptFailed = [this](qint64 generation) {
        m_model.scrollAttemptFailed(generation);
        settleFocusLater();
    };
    actions.selectParagraph = [this](const ContentBlockID& block) { m_model.prepareCitation(block); };
    m_body->setActions(std::move(actions));
    column->addWidget(m_body);
    pane->addWidget(m_unitColumn);
    pane->addStretch(0);

    m_unitScroll->setWidget(content);
    return m_unitScroll;
}

// Gives the widget a request's target id stands for, or null. The title counts only while a
// regulation is shown. isHidden tests the title's own flag, so the answer does not depend on
// whether the screen itself is on show.
QWidget* ReaderScreen::anchor(const QString& id) const {
    if (id == kRegulationAnchor) return m_regulation->isHidden() ? nullptr : m_regulation;
    return m_body->anchor(id);
}

// The widget to focus for a target, which can be smaller than the one to scroll to: for a block
// box it is the content view, or the source link's title when the box has no content view. Other
// anchors take the focus themselves.
QWidget* ReaderScreen::focusView(const QString& id) const {
    QWidget* view = anchor(id);
    if (const auto* box = qobject_cast<DoctrineBlockBox*>(view))
        return box->contentView() ? box->contentView() : box->sourceLink()->titleLabel();
    return view;
}

void ReaderScreen::showUnit() {
    const bool open = m_model.currentUnit().has_value();
    m_empty->setVisible(!open);
    m_unitColumn->setVisible(open);
    showEdition();
    showRegulation();
    showBookmark();
    showNotice();
    updateCiteButton();
    updateBody();
}

// Hands the body its whole state at once: unit, text size, highlight, scroll request and content
// generation. Every change to one of these that the screen listens for comes through here. With no
// unit open the body keeps its old content, which showUnit hides along with the column.
void ReaderScreen::updateBody() {
    const auto& unit = m_model.currentUnit();
    if (!unit) return;
    ++m_bodyUpdates;
    m_body->setContent({*unit, m_model.dataSource(), m_model.textSize(), m_model.highlight(),
                        m_model.readerScrollRequest(), m_model.readerContentGeneration()});
}

// Finds the unit's edition by id. The line is hidden when no unit is open or the editions do not
// include it, so a later editionsChanged can bring it back.
void ReaderScreen::showEdition() {
    const auto& unit = m_model.currentUnit();
    const Edition* edition = nullptr;
    if (unit) {
        for (const Edition& candidate : m_model.editions()) {
            if (candidate.id == unit->editionID) {
                edition = &candidate;
                break;
            }
        }
    }
    m_edition->setVisible(edition != nullptr);
    if (edition)
        m_edition->setText(edition->displayName + QStringLiteral(" · 공식 웹 게시일 ") +
                           edition->officialWebPublicationDate);
}

void ReaderScreen::showRegulation() {
    const auto& unit = m_model.currentUnit();
    const Regulation* regulation = nullptr;
    if (unit) {
        for (const Regulation& candidate : m_model.regulations()) {
            if (candidate.id == unit->regulationID) {
                regulation = &candidate;
                break;
            }
        }
    }
    m_regulation->setVisible(regulation != nullptr);
    if (!regulation) return;
    // Marked only for a match in the regulation's title; other matches are the body's.
    std::optional<TextOffsetRange> range;
    const auto& highlight = m_model.highlight();
    if (highlight && highlight->matchLocation.kind == SearchMatchKind::regulationTitle)
        range = highlight->matchLocation.originalTextRange;
    m_regulation->setHighlightedText(highlighted(regulation->displayName, range),
                                     textStyleFont(TextStyle::title3, QFont::Bold));
    // A change of highlight alone runs this method too; the name is then the same and is not set
    // again.
    if (m_regulation->accessibleName() != regulation->displayName)
        m_regulation->setAccessibleName(regulation->displayName);
}

void ReaderScreen::showBookmark() {
    const auto& unit = m_model.currentUnit();
    if (!unit) return;
    m_bookmark->setText(DoctrineLibraryRules::bookmarkLabel(m_model.library(), unit->id));
}

// The selected block must belong to the open unit: a selection whose id is not among its blocks
// shows no notice.
void ReaderScreen::showNotice() {
    const auto& unit = m_model.currentUnit();
    const auto& selected = m_model.selectedCitationBlockID();
    const bool shown = unit && selected &&
                       std::any_of(unit->blocks.cbegin(), unit->blocks.cend(),
                                   [&](const ContentBlock& block) { return block.id == *selected; });
    m_notice->setVisible(shown);
}

// Needs both a payload to cite and a citation flow that is not waiting for a document inspection.
// The payload can change with the contents, the editions or the selected block, hence the calls
// from all those handlers.
void ReaderScreen::updateCiteButton() {
    m_cite->setEnabled(m_model.citationPayload().has_value() &&
                       !m_model.citation().needsDocumentInspection());
}

// ---- Scroll requests -----------------------------------------------------------------------

void ReaderScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a window is minimised and restored.
    // They neither cancel nor restart the task, so the reader's place is left alone.
    if (!event->spontaneous()) restartScrollTask();
}

void ReaderScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) cancelScrollTask();
}

void ReaderScreen::cancelScrollTask() {
    if (m_scrollCancelled) *m_scrollCancelled = true;
    m_scrollCancelled.reset();
    // Forgetting the key lets the next show start a task again, even for the same generation.
    m_scrollKey.reset();
}

// A task per request generation, while the screen is shown: it lets the new content be laid
// out, then scrolls to an element-level target; exact targets are left to their text block.
void ReaderScreen::restartScrollTask() {
    if (!isVisible()) return;
    const auto& request = m_model.readerScrollRequest();
    const std::optional<qint64> key = request ? std::optional(request->generation) : std::nullopt;
    // The flag stays set after its task has run, so a generation already scrolled for is not
    // scrolled for twice while the screen is shown. The flag has to be tested too: without a
    // request both keys are empty and would match before any task was started.
    if (m_scrollCancelled && key == m_scrollKey) return;
    cancelScrollTask();
    m_scrollKey = key;
    m_scrollCancelled = std::make_shared<bool>(false);
    const std::shared_ptr<bool> cancelled = m_scrollCancelled;
    MainQueue& queue = *m_environment.queue;
    queue.post(
        [this, cancelled, &queue] {
            if (*cancelled) return;
            const std::optional<DoctrineReaderScrollRequest> request = m_model.readerScrollRequest();
            if (!request || request->isExact()) return;
            // Announced before the bar moves, so the model can tell this scroll from one the
            // reader makes.
            m_model.scrollWillApply(request->generation);
            scrollToAnchor(request->targetID);
            settleFocus();
            // Reported for the request this task read, whatever came since.
            const QPointer<DoctrineDisciplineModel> model(&m_model);
            // The completion waits for a later turn of the queue and has the model, not the
            // screen, as its context, so it is still reported if the screen goes away in between.
            queue.post(
                [model, generation = request->generation] {
                    if (model) model->completeProgrammaticScroll(generation);
                },
                &m_model);
        },
        this);
}

// Moves only the vertical bar. A missing anchor leaves the position as it is, and the calling task
// still reports the request as completed.
void ReaderScreen::scrollToAnchor(const QString& id) {
    QWidget* target = anchor(id);
    if (!target) return;
    // Heights of a unit just shown settle first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget* content = m_unitScroll->widget();
    // Measured in the content's coordinates, which do not depend on the current scroll position.
    // In a pane 600 high, a target 100 high at 1000 gives 1000 + 50 - 300 = 750, clamped to the
    // bar's range; near the start or end of a unit the target is therefore off centre.
    const int top = target->mapTo(content, QPoint(0, 0)).y();
    const int viewport = m_unitScroll->viewport()->height();
    constexpr int kRingRoom = DoctrineSelectableTextBlock::kRingRoom;
    // Centred; one taller than the pane reads from its start instead, its ring in view.
    const int value = target->height() + 2 * kRingRoom > viewport ? top - kRingRoom
                                                                  : top + target->height() / 2 - viewport / 2;
    QScrollBar* bar = m_unitScroll->verticalScrollBar();
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
}

// ---- Focus -----------------------------------------------------------------------------------

void ReaderScreen::settleFocusLater() {
    m_environment.queue->post([this] { settleFocus(); }, this);
}

// Once the reader has scrolled for the unit it shows. The focus is the person's while it is
// elsewhere in the window; here (or on what the last screen hid) it follows the reading.
void ReaderScreen::settleFocus() {
    // A hidden screen leaves the focus alone, and the hit to focus and any hold stay unsettled for
    // a later call.
    if (!isVisible()) return;
    // setFocus emits focusChanged before it returns, and this flag makes focusMoved ignore it. The
    // guard below is destroyed first, so the held focus is recorded while the flag is still set.
    const QScopedValueRollback settling(m_settlingFocus, true);
    // From here on the keyboard is the person's: where it goes next ends a hold.
    const auto settled = qScopeGuard([this] {
        if (!m_heldGeneration) return;
        m_holdSettled = true;
        m_heldFocus = window()->focusWidget();
    });
    QWidget* focused = window()->focusWidget();
    const bool here = !focused || !focused->isVisible() || focused == this || isAncestorOf(focused);
    // The hit is taken out even when the focus is elsewhere, so it is used at most once and cannot
    // pull the keyboard here at some later settling.
    if (const auto hit = std::exchange(m_hitToFocus, std::nullopt); hit && here) {
        if (QWidget* view = focusView(*hit)) {
            // A paragraph is no Tab stop: it shows its ring all the same once it has the focus.
            viewParts::showsFocusRing(view);
            view->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Without a hit, the focus moves only if it was in the unit's content and has been scrolled
    // out of view. Focus in the contents tree, or on a control still in view, stays.
    if (!focused || !m_unitScroll->widget()->isAncestorOf(focused) || showsInUnitPane(focused)) return;
    for (QWidget* stop : viewParts::tabStops(m_unitScroll->widget())) {
        if (showsInUnitPane(stop)) return stop->setFocus(Qt::OtherFocusReason);
    }
    // No control in view (a paragraph taller than the pane): the paragraph that is.
    if (const auto& unit = m_model.currentUnit()) {
        // Blocks are tried in reading order, so the first paragraph in view gets the focus.
        for (const ContentBlock& block : unit->blocks) {
            const DoctrineBlockBox* box = m_body->blockBox(block.id);
            QWidget* text = box ? box->contentView() : nullptr;
            if (text && text->isVisible() && showsInUnitPane(text)) {
                viewParts::showsFocusRing(text);
                return text->setFocus(Qt::OtherFocusReason);
            }
        }
    }
}

// The line of an opened hit is held at the top while the layout around it settles. Once the
// person takes the keyboard elsewhere (Tab, a click, a sheet of theirs), the hold ends, as a
// scroll of theirs ends it: the pane never jumps back and takes the focused control out of view.
void ReaderScreen::focusMoved(QWidget* now) {
    // The program's own moves (until it has settled the focus for the hold), and the keyboard
    // going to another window and back, end nothing.
    if (!m_heldGeneration || !m_holdSettled || !now || m_settlingFocus || now == m_heldFocus ||
        now->window() != window())
        return;
    // Cleared before the blocks are told, so a focus change they might cause returns at the test
    // above.
    m_heldGeneration.reset();
    for (DoctrineSelectableTextBlock* block : m_body->findChildren<DoctrineSelectableTextBlock*>())
        block->interruptRequest();
}

// Whole in the pane, or, taller than the pane, in it in part.
bool ReaderScreen::showsInUnitPane(const QWidget* widget) const {
    // Compares in viewport coordinates, so scrolling is already accounted for. In a pane 600 high,
    // a button 30 high at 590 does not count, while a paragraph 900 high at -200 does. A widget
    // wider than the pane but no taller than it does not count either.
    QWidget* viewport = m_unitScroll->viewport();
    const QRect place(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    const QRect shown = viewport->rect();
    return shown.contains(place) || (place.height() > shown.height() && shown.intersects(place));
}

}  // namespace vm
