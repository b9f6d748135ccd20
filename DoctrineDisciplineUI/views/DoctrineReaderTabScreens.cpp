/*
 * Builds three tab screens over one shared model: searching the text, comparing two editions side
 * by side, and listing bookmarks, recent units and last positions. Input goes to the model through
 * its setters and actions, and the model's signals bring the screens up to date, so a screen holds
 * widgets and a copy of what it last showed rather than state of its own. Those copies let a
 * signal that changes nothing visible leave the rows or sides standing. Opening a unit from a
 * result, a comparison side or a library entry goes through the model's open, not through another
 * screen.
 */
#include "DoctrineDisciplineUI/views/DoctrineReaderTabScreens.h"

#include <QHideEvent>
#include <QShowEvent>

#include "DoctrineDisciplineUI/DoctrineReaderViewRules.h"
#include "DoctrineDisciplineUI/views/DoctrineReaderViewParts.h"
#include "DoctrineDisciplineUI/views/DoctrineUnitBody.h"
#include "Vellumark/common/views/LazyColumn.h"
#include "Vellumark/common/views/LineLimitedLabel.h"
#include "Vellumark/common/views/ViewParts.h"
#include "suitekit/views/PlatformStyle.h"

namespace vm {

using doctrineViews::DoctrinePlainButton;

namespace {

// Deletes, on the next turn, every widget a column holds, and empties it.
void clearColumn(QVBoxLayout* column) {
    // takeAt returns null once the column is empty, which ends the loop. It also hands the layout
    // item over to the caller, while the widget stays a child of its parent.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* view = item->widget()) {
            // Out of the layout, the widget would still be painted at its old place until its
            // deletion runs, so it is hidden at once.
            view->hide();
            // Deferred deletion lets the column be cleared from inside a signal of one of its own
            // widgets, such as a button's click.
            view->deleteLater();
        }
        // Deleting the item frees only the layout's record of the widget, not the widget itself.
        delete item;
    }
}

QLabel* plainLabel(const QString& text, const QFont& font, const QString& objectName) {
    QLabel* label = viewParts::label(text, font, {}, true);
    label->setObjectName(objectName);
    return label;
}

}  // namespace

// ---- Search ----------------------------------------------------------------------------------

SearchScreen::SearchScreen(DoctrineDisciplineModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("doctrine.searchScreen"));
    auto* column = viewParts::column(10, this);
    column->setContentsMargins(14, 14, 14, 14);

    auto* queryRow = viewParts::row(8);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("doctrine.searchField"));
    m_field->setPlaceholderText(kPlaceholder);
    m_field->setClearButtonEnabled(true);
    m_search = doctrineViews::button(QStringLiteral("검색"), QStringLiteral("doctrine.searchButton"));
    queryRow->addWidget(m_field, 1);
    queryRow->addWidget(m_search);
    column->addLayout(queryRow);

    m_progress =
        doctrineViews::progressRow(QStringLiteral("검색 중"), QStringLiteral("doctrine.searchProgress"));
    column->addWidget(m_progress);
    m_count = doctrineViews::secondaryLabel({}, textStyleFont(TextStyle::caption),
                                            QStringLiteral("doctrine.searchCount"));
    column->addWidget(m_count);
    // Only the rows in view, and a margin around them, are made: a common word's hundreds of
    // results are on screen at once and never hold the window while they are made.
    m_list = new LazyColumn(2, 0);
    m_list->setObjectName(QStringLiteral("doctrine.searchResults"));
    column->addWidget(m_list, 1);
    m_hint = doctrineViews::secondaryLabel(kHint, textStyleFont(TextStyle::body),
                                           QStringLiteral("doctrine.searchHint"));
    column->addWidget(m_hint);

    // Typing only edits the query; Return in the field or the button searches.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) { m_model.setQuery(text); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_model.search(); });
    connect(m_search, &QPushButton::clicked, this, [this] { m_model.search(); });
    // The field is brought level with the model first, then the model is told to react. When the
    // change came from typing, the field already holds the text and showQuery does nothing.
    connect(&m_model, &DoctrineDisciplineModel::queryTextChanged, this, [this] {
        showQuery();
        m_model.queryChanged();
    });
    connect(&m_model, &DoctrineDisciplineModel::searchResultsChanged, this, &SearchScreen::showResults);
    // Signals report only later changes, so whatever query and results the model already holds are
    // shown once here.
    showQuery();
    showResults();
}

void SearchScreen::showQuery() {
    // Setting equal text would still move the caret to the end, which would disturb someone typing
    // in the middle of the query. The check also ends the round trip from field to model and back.
    if (m_field->text() != m_model.query()) m_field->setText(m_model.query());
}

// Refreshes the progress row, the count and the hint on each call, but hands the list new rows
// only when the results differ from those last shown. The hint waits until no search is running,
// so it does not flash up beside the progress row.
void SearchScreen::showResults() {
    const QList<SearchResult>& results = m_model.searchResults();
    m_progress->setVisible(m_model.isSearching());
    m_count->setText(QStringLiteral("검색 결과 %1개").arg(results.size()));
    m_hint->setVisible(!m_model.isSearching() && results.isEmpty());

    // The rows stay while only the searching flag changes.
    if (results == m_shownResults) return;
    // The row callbacks index into this copy, not the model's list, because the list calls them
    // later, as rows come into view. The copy and the list's rows must therefore be replaced
    // together, or an index could point past the end or at another result.
    m_shownResults = results;
    LazyColumn::Rows rows;
    rows.count = m_shownResults.size();
    rows.estimate = [this](qsizetype i, int width) { return estimatedRowHeight(m_shownResults.at(i), width); };
    rows.build = [this](qsizetype i) -> QWidget* { return resultRow(m_shownResults.at(i)); };
    m_list->setRows(std::move(rows), false);
}

// Returns only the rows made so far, which can be fewer than the results. The cast holds because
// resultRow, the list's only builder, makes nothing but DoctrinePlainButton; a builder that
// returns another type must change this too.
QList<doctrineViews::DoctrinePlainButton*> SearchScreen::rows() const {
    QList<doctrineViews::DoctrinePlainButton*> rows;
    for (const auto& [index, row] : m_list->builtRows())
        rows.append(static_cast<doctrineViews::DoctrinePlainButton*>(row));
    return rows;
}

QWidget* SearchScreen::resultRow(const SearchResult& hit) {
    auto* row = new DoctrinePlainButton;
    row->setObjectName(QStringLiteral("doctrine.searchRow"));
    auto* excerpt = new LineLimitedLabel(textStyleFont(TextStyle::body), kExcerptLines);
    excerpt->setObjectName(QStringLiteral("doctrine.searchExcerpt"));
    excerpt->setHeightFollowsWidth(true);
    excerpt->setText(hit.excerpt);
    row->column()->addWidget(excerpt);
    row->column()->addWidget(doctrineViews::secondaryLabel(hit.sourcePosition.locator, textStyleFont(TextStyle::caption),
                                                           QStringLiteral("doctrine.searchLocator")));
    // The visible text sits in child labels, so the button itself is given the excerpt as its name
    // for assistive technology.
    row->setAccessibleName(hit.excerpt);
    // The hit is captured by value, so a click opens the result the row was made for even if the
    // stored results have been replaced since.
    connect(row, &QAbstractButton::clicked, this, [this, hit] { m_model.open(hit.unitID, hit); });
    return row;
}

// A row's height before it is made: the excerpt's lines as its length suggests, at most the
// lines an excerpt shows, and the locator's line.
int SearchScreen::estimatedRowHeight(const SearchResult& hit, int width) const {
    // The metrics are measured at the first call and reused, since an estimate is asked for many
    // rows.
    static const QFontMetrics body(textStyleFont(TextStyle::body));
    static const QFontMetrics caption(textStyleFont(TextStyle::caption));
    // With a width of 424 and an average character width of 8, 400 / 8 gives 50 characters a line.
    // The inner max prevents division by zero, and the outer one keeps a very narrow or not yet
    // laid out list, whose width less 24 is negative, at one character a line, so the next
    // division is valid too.
    const qsizetype perLine = std::max(1, (width - 24) / std::max(1, body.averageCharWidth()));
    // Rounds up: 120 characters at 50 a line give (120 + 49) / 50 = 3 lines. An empty excerpt
    // comes to 0 and is raised to 1, and a long one is cut to kExcerptLines, which must be at
    // least 1 for the clamp to be valid.
    const qsizetype lines = std::clamp<qsizetype>((hit.excerpt.size() + perLine - 1) / perLine, 1, kExcerptLines);
    return int(lines) * body.lineSpacing() + caption.lineSpacing() + 24;
}

// ---- Compare ---------------------------------------------------------------------------------

CompareScreen::CompareScreen(DoctrineDisciplineModel& model, DoctrineContentEnvironment environment,
                             QWidget* parent)
    : QWidget(parent), m_model(model), m_environment(std::move(environment)) {
    setObjectName(QStringLiteral("doctrine.compareScreen"));
    auto* column = viewParts::column(10, this);
    column->setContentsMargins(14, 14, 14, 14);
    const QFont body = textStyleFont(TextStyle::body);

    auto* editionRow = viewParts::row(8);
    m_from = new QComboBox;
    m_from->setObjectName(QStringLiteral("doctrine.compareFrom"));
    m_to = new QComboBox;
    m_to->setObjectName(QStringLiteral("doctrine.compareTo"));
    m_compare = doctrineViews::button(QStringLiteral("비교"), QStringLiteral("doctrine.compareButton"));
    editionRow->addWidget(viewParts::label(QStringLiteral("왼쪽 판본"), body));
    editionRow->addWidget(m_from);
    editionRow->addWidget(viewParts::symbol(QStringLiteral("arrow.right"), 13, viewParts::secondaryTint()));
    editionRow->addWidget(viewParts::label(QStringLiteral("오른쪽 판본"), body));
    editionRow->addWidget(m_to);
    editionRow->addWidget(m_compare);
    editionRow->addStretch(1);
    column->addLayout(editionRow);

    auto* filterRow = viewParts::row(8);
    m_filter = new QComboBox;
    m_filter->setObjectName(QStringLiteral("doctrine.changeFilter"));
    m_filter->setMaximumWidth(kFilterMaximum);
    // This entry carries no data, which the filter's handler reads as "no filter". It has to stay
    // first, because showSelection picks index 0 when the model has no filter.
    m_filter->addItem(QStringLiteral("전체 변경"));
    // Each kind carries its enum value as item data, and both reading and selecting go by that
    // data, so the order here affects only the display.
    for (ComparisonChange change :
         {ComparisonChange::modified, ComparisonChange::added, ComparisonChange::deleted,
          ComparisonChange::moved, ComparisonChange::renumbered, ComparisonChange::split,
          ComparisonChange::merged, ComparisonChange::reviewRequired})
        m_filter->addItem(DoctrineCompareRules::changeLabel(change), int(change));
    m_previous =
        doctrineViews::button(QStringLiteral("이전 변경"), QStringLiteral("doctrine.previousChange"));
    m_next = doctrineViews::button(QStringLiteral("다음 변경"), QStringLiteral("doctrine.nextChange"));
    filterRow->addWidget(viewParts::label(QStringLiteral("변경 종류"), body));
    filterRow->addWidget(m_filter);
    filterRow->addStretch(1);
    filterRow->addWidget(m_previous);
    filterRow->addWidget(m_next);
    column->addLayout(filterRow);

    m_progress = doctrineViews::progressRow(QStringLiteral("두 판본을 비교하는 중"),
                                            QStringLiteral("doctrine.compareProgress"));
    column->addWidget(m_progress);
    m_empty = new DoctrineEmptyState(kEmptyTitle, kEmptyDetail);
    m_empty->setObjectName(QStringLiteral("doctrine.compareEmpty"));
    column->addWidget(m_empty, 1);

    // Holds everything about one compared pair, so showRow can swap it with the empty state by a
    // single visibility change.
    m_row = new QWidget;
    m_row->setObjectName(QStringLiteral("doctrine.compareRow"));
    auto* rowColumn = viewParts::column(10, m_row);
    m_header = viewParts::label({}, textStyleFont(TextStyle::headline));
    m_header->setObjectName(QStringLiteral("doctrine.compareHeader"));
    rowColumn->addWidget(m_header);
    m_warning = doctrineViews::orangeLabel(kReviewWarning, body, QStringLiteral("doctrine.reviewWarning"));
    rowColumn->addWidget(m_warning);
    m_sides = new QSplitter(Qt::Horizontal);
    m_sides->setObjectName(QStringLiteral("doctrine.compareSides"));
    // Keeps a drag of the handle from collapsing a side to nothing; each side stops at
    // kSideMinimum.
    m_sides->setChildrenCollapsible(false);
    for (int side = 0; side < 2; ++side) {
        m_sideAreas[side] = viewParts::contentScrollArea(
            side == 0 ? QStringLiteral("doctrine.compareLeft") : QStringLiteral("doctrine.compareRight"),
            viewParts::TextWidth::steady);
        m_sideAreas[side]->setMinimumWidth(kSideMinimum);
        m_sides->addWidget(m_sideAreas[side]);
    }
    rowColumn->addWidget(m_sides, 1);
    m_evidenceToggle = new QToolButton;
    m_evidenceToggle->setObjectName(QStringLiteral("doctrine.evidenceToggle"));
    m_evidenceToggle->setText(QStringLiteral("대응 관계의 확인 근거"));
    m_evidenceToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_evidenceToggle->setAutoRaise(true);
    m_evidenceToggle->setCheckable(true);
    m_evidenceToggle->setArrowType(Qt::RightArrow);
    rowColumn->addWidget(m_evidenceToggle);
    m_evidence = viewParts::contentScrollArea(QStringLiteral("doctrine.evidence"), viewParts::TextWidth::steady);
    m_evidence->setMaximumHeight(kEvidenceMaximum);
    m_evidence->hide();
    rowColumn->addWidget(m_evidence);
    // The unchecked toggle, the right arrow and the hidden area above form the matching start
    // state. Stepping to another row replaces only the area's content, so evidence that was opened
    // stays open.
    connect(m_evidenceToggle, &QToolButton::toggled, this, [this](bool open) {
        m_evidenceToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_evidence->setVisible(open);
    });
    column->addWidget(m_row, 1);

    // The activated signal comes only from a person's choice, not from setCurrentIndex, so showing
    // the model's selection in the pickers does not write it back to the model.
    connect(m_from, &QComboBox::activated, this,
            [this](int index) { m_model.setComparisonFrom(EditionID(m_from->itemData(index).toString())); });
    connect(m_to, &QComboBox::activated, this,
            [this](int index) { m_model.setComparisonTo(EditionID(m_to->itemData(index).toString())); });
    connect(m_filter, &QComboBox::activated, this, [this](int index) {
        const QVariant data = m_filter->itemData(index);
        m_model.setChangeFilter(data.isValid() ? std::optional(ComparisonChange(data.toInt()))
                                               : std::nullopt);
    });
    connect(m_compare, &QPushButton::clicked, this, [this] { m_model.loadComparisons(); });
    // The lower end is clamped here, while the upper end is left to showRow, which enables the
    // next button only when canStepForward allows it.
    connect(m_previous, &QPushButton::clicked, this,
            [this] { m_model.setComparisonIndex(std::max<qint64>(m_model.comparisonIndex() - 1, 0)); });
    connect(m_next, &QPushButton::clicked, this,
            [this] { m_model.setComparisonIndex(m_model.comparisonIndex() + 1); });

    connect(&m_model, &DoctrineDisciplineModel::editionsChanged, this, [this] {
        fillEditionPickers();
        // The sides' titles name editions.
        m_shownRow.reset();
        // The row itself may be unchanged, and showRow would then return before filling the sides.
        // Forgetting the shown row first is what makes the titles follow the new edition list.
        showRow();
    });
    connect(&m_model, &DoctrineDisciplineModel::comparisonSelectionChanged, this, [this] {
        // Both differences are taken before showSelection overwrites the shown values; after it
        // they would always come out equal. Since the shown values are then current before the
        // model is called again, a nested signal from setComparisonIndex would find no change and
        // stop there.
        const bool editionsChanged =
            m_model.comparisonFrom() != m_shownFrom || m_model.comparisonTo() != m_shownTo;
        const bool filterChanged = m_model.changeFilter() != m_shownFilter;
        showSelection();
        // A new filter starts at its first row; new editions are compared again.
        if (filterChanged) m_model.setComparisonIndex(0);
        if (editionsChanged) {
            m_shownRow.reset();  // the sides' titles name the editions
            // A hidden screen does not load, because showEvent reads the comparisons when the tab
            // is next shown.
            if (isVisible()) m_model.loadComparisons();
        }
        showRow();
    });
    connect(&m_model, &DoctrineDisciplineModel::comparisonsChanged, this, &CompareScreen::showRow);
    connect(&m_model, &DoctrineDisciplineModel::textSizeChanged, this, &CompareScreen::resizeSides);

    // Filling the pickers also records the shown editions and filter through showSelection, so the
    // first selection signal is compared with real values.
    fillEditionPickers();
    showRow();
}

CompareScreen::~CompareScreen() {
    // Cancels the load started by showEvent, the only one kept in m_appearanceLoad; loads from the
    // compare button or an edition change are not held there.
    m_appearanceLoad.cancel();
}

// Takes 0 for the left side and 1 for the right. An area without a content widget gives an empty
// list, and since fillSide takes the old content out first, bodies awaiting deletion are not
// found.
QList<DoctrineUnitBody*> CompareScreen::bodies(int side) const {
    QWidget* content = m_sideAreas[side]->widget();
    return content ? content->findChildren<DoctrineUnitBody*>() : QList<DoctrineUnitBody*>{};
}

// A spontaneous event comes from the window system, for example when a minimized window is
// restored. Those do not reload, so only a show made by the application itself, such as switching
// tabs, starts a load.
void CompareScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the tab comes to the front, the rows are read again.
    if (!event->spontaneous()) m_appearanceLoad = m_model.loadComparisons();
}

// Mirrors showEvent: leaving the tab cancels the load, while minimizing the window lets it go on.
void CompareScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) m_appearanceLoad.cancel();
}

// Clearing a picker loses its selection, so showSelection restores it from the model afterwards.
// Each item stores the edition's raw identifier, which the activated handlers turn back into an
// EditionID.
void CompareScreen::fillEditionPickers() {
    for (QComboBox* picker : {m_from, m_to}) {
        const QSignalBlocker blocker(picker);
        picker->clear();
        for (const Edition& edition : m_model.editions())
            picker->addItem(edition.displayName, edition.id.rawValue());
    }
    showSelection();
}

void CompareScreen::showSelection() {
    m_shownFrom = m_model.comparisonFrom();
    m_shownTo = m_model.comparisonTo();
    m_shownFilter = m_model.changeFilter();
    // An edition missing from the list makes findData return -1, which leaves the picker blank,
    // just as when no edition is chosen.
    const auto select = [](QComboBox* picker, const std::optional<EditionID>& edition) {
        const QSignalBlocker blocker(picker);
        picker->setCurrentIndex(edition ? picker->findData(edition->rawValue()) : -1);
    };
    select(m_from, m_shownFrom);
    select(m_to, m_shownTo);
    const QSignalBlocker blocker(m_filter);
    m_filter->setCurrentIndex(m_shownFilter ? m_filter->findData(int(*m_shownFilter)) : 0);
}

// Brings the step buttons, progress, empty state and pair in line with the model, and rebuilds the
// sides only for a different row. While a comparison runs with no row to show, both the empty
// state and the pair are hidden and only the progress row appears.
void CompareScreen::showRow() {
    // Kept in a local list because the row reference taken below points into it and must stay
    // valid until the end of the method.
    const QList<DoctrineComparisonResult> rows = m_model.filteredComparisons();
    const qint64 index = m_model.comparisonIndex();
    m_previous->setEnabled(DoctrineCompareRules::canStepBack(index));
    m_next->setEnabled(DoctrineCompareRules::canStepForward(index, rows.size()));
    m_progress->setVisible(m_model.isComparing());
    const std::optional<qsizetype> shown = DoctrineCompareRules::shownRow(index, rows.size());
    m_empty->setVisible(!shown && !m_model.isComparing());
    m_row->setVisible(shown.has_value());
    if (!shown) {
        // Forgetting the row makes the next one fill the sides, even if it equals the row shown
        // before.
        m_shownRow.reset();
        return;
    }
    const DoctrineComparisonResult& row = rows[*shown];
    // Set before the equality check, because the same row can get a new position or total: a
    // filter that cuts 12 rows to 3 may leave this row on screen while the header must change.
    m_header->setText(DoctrineCompareRules::header(*shown, rows.size(), row.changes));
    m_warning->setVisible(row.reviewStatus == CrosswalkReviewStatus::reviewRequired);
    // Refilling would replace the content widgets and send both sides back to the top. The row
    // does not include the edition names, so callers that change those must reset m_shownRow
    // first.
    if (m_shownRow == row) return;
    m_shownRow = row;
    fillSide(0, row.sourceUnits, m_model.comparisonFrom());
    fillSide(1, row.targetUnits, m_model.comparisonTo());
    fillEvidence(row.evidence);
}

// Builds one side afresh: the edition's title, then for each unit a button that opens it in the
// reader, its body and a divider. With no units, a notice stands under the title instead.
void CompareScreen::fillSide(int side, const QList<ContentUnit>& units,
                             const std::optional<EditionID>& edition) {
    auto* content = new doctrineViews::DoctrineTextColumn;
    content->setObjectName(QStringLiteral("doctrine.compareSide"));
    auto* column = viewParts::column(14, content);
    column->setContentsMargins(10, 10, 10, 10);
    column->addWidget(
        plainLabel(DoctrineLibraryRules::editionName(m_model.editions(), edition, QStringLiteral("판본")),
                   textStyleFont(TextStyle::headline), QStringLiteral("doctrine.compareSideTitle")));
    if (units.isEmpty())
        column->addWidget(doctrineViews::secondaryLabel(kNoCounterpart, textStyleFont(TextStyle::body),
                                                        QStringLiteral("doctrine.noCounterpart")));
    for (const ContentUnit& unit : units) {
        QPushButton* open =
            doctrineViews::button(QStringLiteral("전문에서 열기"), QStringLiteral("doctrine.openInReader"));
        // Only the identifier is captured, by value, since the loop's reference to the unit does
        // not outlive the row list.
        connect(open, &QPushButton::clicked, this, [this, id = unit.id] { m_model.open(id, std::nullopt); });
        column->addWidget(open, 0, Qt::AlignLeading);
        // A comparison side marks nothing, scrolls nowhere and reports nothing.
        auto* body = new DoctrineUnitBody(m_environment);
        body->setContent({unit, m_model.dataSource(), m_model.textSize(), std::nullopt, std::nullopt, 0});
        column->addWidget(body);
        column->addWidget(doctrineViews::horizontalDivider());
    }
    // Takes up the spare height, so a short side keeps its text at the top.
    column->addStretch(1);
    // The old side goes with its bodies on the next turn.
    if (QWidget* old = m_sideAreas[side]->takeWidget()) old->deleteLater();
    // setWidget immediately deletes a widget the area still holds. Taking the old one out
    // beforehand is what allows its deletion to wait, which matters if the refill runs inside a
    // click on one of its own buttons.
    m_sideAreas[side]->setWidget(content);
}

// Hands each existing body its own content again with only the size changed, so the side's widgets
// stay in place, whereas going through fillSide would recreate them.
void CompareScreen::resizeSides() {
    for (int side = 0; side < 2; ++side) {
        for (DoctrineUnitBody* body : bodies(side)) {
            // The content is optional and is dereferenced just below, so a body that was never
            // given any is skipped.
            if (!body->content()) continue;
            DoctrineUnitBody::Content content = *body->content();
            content.size = m_model.textSize();
            body->setContent(std::move(content));
        }
    }
}

// Replaces the evidence area's content with a note and a source link for each item, or a single
// line when there is none. The area's visibility is left to the toggle.
void CompareScreen::fillEvidence(const QList<CrosswalkEvidence>& evidence) {
    auto* content = new QWidget;
    auto* column = viewParts::column(8, content);
    if (evidence.isEmpty())
        column->addWidget(
            plainLabel(kNoEvidence, textStyleFont(TextStyle::body), QStringLiteral("doctrine.noEvidence")));
    for (const CrosswalkEvidence& item : evidence) {
        column->addWidget(
            plainLabel(item.note, textStyleFont(TextStyle::body), QStringLiteral("doctrine.evidenceNote")));
        auto* link = new DoctrineSourceLink(m_environment.urlOpener);
        link->setPosition(item.sourcePosition);
        column->addWidget(link);
    }
    column->addStretch(1);
    if (QWidget* old = m_evidence->takeWidget()) old->deleteLater();
    m_evidence->setWidget(content);
}

// ---- Library ---------------------------------------------------------------------------------

LibraryScreen::LibraryScreen(DoctrineDisciplineModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("doctrine.libraryScreen"));
    auto* layout = viewParts::column(0, this);
    QScrollArea* area = viewParts::contentScrollArea(QStringLiteral("doctrine.library"), viewParts::TextWidth::steady);
    auto* content = new QWidget;
    auto* column = viewParts::column(6, content);
    column->setContentsMargins(10, 10, 10, 10);
    // Returns an inner column that holds only the section's entries, so rebuild can empty it
    // without touching the heading.
    const auto section = [column](const QString& title, const QString& objectName) {
        QLabel* header = viewParts::label(title, textStyleFont(TextStyle::headline));
        header->setObjectName(objectName);
        column->addSpacing(6);
        column->addWidget(header);
        auto* entries = viewParts::column(4);
        column->addLayout(entries);
        return entries;
    };
    m_bookmarkColumn = section(QStringLiteral("즐겨찾기"), QStringLiteral("doctrine.bookmarksHeader"));
    m_noBookmarks = doctrineViews::secondaryLabel(kNoBookmarks, textStyleFont(TextStyle::body),
                                                  QStringLiteral("doctrine.noBookmarks"));
    // The label for an empty section lives in the same column as the entries and comes first.
    // rebuild has to spare it when clearing, and then only shows or hides it.
    m_bookmarkColumn->addWidget(m_noBookmarks);
    m_recentColumn = section(QStringLiteral("최근 읽은 위치"), QStringLiteral("doctrine.recentHeader"));
    m_noRecent = doctrineViews::secondaryLabel(kNoRecent, textStyleFont(TextStyle::body),
                                               QStringLiteral("doctrine.noRecent"));
    m_recentColumn->addWidget(m_noRecent);
    m_lastReadColumn =
        section(QStringLiteral("판본별 마지막 위치"), QStringLiteral("doctrine.lastReadHeader"));
    column->addStretch(1);
    area->setWidget(content);
    layout->addWidget(area);

    // Entries show unit titles and edition names besides the library's own data, so a change in
    // any of the three calls for a rebuild.
    for (auto signal :
         {&DoctrineDisciplineModel::libraryChanged, &DoctrineDisciplineModel::libraryTitlesChanged,
          &DoctrineDisciplineModel::editionsChanged})
        connect(&m_model, signal, this, &LibraryScreen::rebuild);
    rebuild();
}

// Finds the label by the object name that entry gives it; the two names must stay equal, or this
// returns an empty string.
QString LibraryScreen::entryTitle(const DoctrinePlainButton* entry) {
    const auto* label = entry->findChild<QLabel*>(QStringLiteral("doctrine.libraryTitle"));
    return label ? label->text() : QString();
}

QString LibraryScreen::entryEdition(const DoctrinePlainButton* entry) {
    const auto* label = entry->findChild<QLabel*>(QStringLiteral("doctrine.libraryEdition"));
    return label ? label->text() : QString();
}

// Makes one clickable entry with its title and edition. A unit whose title the model does not have
// shows kUntitled until a later rebuild finds one. Passing a last-read position changes what a
// click does: it then opens at that position rather than just opening the unit.
DoctrinePlainButton* LibraryScreen::entry(const ContentUnitID& unit, const EditionID& edition,
                                          const std::optional<DoctrineLastReadPosition>& lastRead) {
    auto* button = new DoctrinePlainButton;
    button->setObjectName(QStringLiteral("doctrine.libraryEntry"));
    const QString title = m_model.libraryTitles().value(unit, kUntitled);
    button->column()->addWidget(
        plainLabel(title, textStyleFont(TextStyle::body), QStringLiteral("doctrine.libraryTitle")));
    button->column()->addWidget(doctrineViews::secondaryLabel(
        DoctrineLibraryRules::editionName(m_model.editions(), edition, kUnknownEdition),
        textStyleFont(TextStyle::caption), QStringLiteral("doctrine.libraryEdition")));
    button->setAccessibleName(title);
    // Captured by value, because the arguments may refer to library data that is gone by the time
    // of the click.
    connect(button, &QAbstractButton::clicked, this, [this, unit, lastRead] {
        if (!lastRead) {
            m_model.open(unit, std::nullopt);
            return;
        }
        // The reader's pending position is stored before another one is opened. If that emits
        // libraryChanged, rebuild runs inside this click, and only the deferred deletion keeps
        // this button and its captured position alive for the next line.
        m_model.persistPendingReaderPosition();
        m_model.open(lastRead->unitID, std::nullopt, lastRead);
    });
    return button;
}

void LibraryScreen::rebuild() {
    // Entries and their rows are children of the section columns' rows; all go together.
    m_bookmarks.clear();
    // The pointer lists are emptied together with the columns, so they hold no entry that is
    // waiting for deletion.
    m_removes.clear();
    m_recent.clear();
    m_lastRead.clear();
    const auto clearEntries = [](QVBoxLayout* column, QWidget* keep) {
        // Goes backwards so that a removal does not shift the indices still to be visited: with
        // the kept label at 0 and entries at 1 to 3, it removes 3, 2 and 1 and then passes over 0.
        for (int i = column->count() - 1; i >= 0; --i) {
            // The widget is read before its layout item is deleted, since it is reached through
            // that item.
            QWidget* view = column->itemAt(i)->widget();
            if (view == keep) continue;
            delete column->takeAt(i);
            if (view) {
                view->hide();
                view->deleteLater();
            }
        }
    };
    clearEntries(m_bookmarkColumn, m_noBookmarks);
    clearEntries(m_recentColumn, m_noRecent);
    // This section has no label for the empty case, so its column can be cleared completely; with
    // nothing stored, only its heading remains.
    clearColumn(m_lastReadColumn);

    const DoctrineUserLibraryState& library = m_model.library();
    m_noBookmarks->setVisible(library.bookmarks.isEmpty());
    for (const DoctrineBookmark& bookmark : library.bookmarks) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("doctrine.bookmarkRow"));
        auto* layout = viewParts::row(8, row);
        DoctrinePlainButton* button = entry(bookmark.unitID, bookmark.editionID, std::nullopt);
        QPushButton* remove =
            doctrineViews::button(QStringLiteral("제거"), QStringLiteral("doctrine.removeBookmark"));
        // The bookmark's identifier is copied because the reference belongs to the library list,
        // which the removal itself may change.
        connect(remove, &QPushButton::clicked, this,
                [this, id = bookmark.id] { m_model.removeBookmark(id); });
        layout->addWidget(button, 1);
        layout->addWidget(remove, 0, Qt::AlignVCenter);
        m_bookmarkColumn->addWidget(row);
        doctrineShowAdded(row);
        // Both lists grow by one for each bookmark, so the same index gives an entry and its
        // remove button.
        m_bookmarks.append(button);
        m_removes.append(remove);
    }
    m_noRecent->setVisible(library.recent.isEmpty());
    for (const DoctrineRecentItem& item : library.recent) {
        DoctrinePlainButton* button = entry(item.id, item.editionID, std::nullopt);
        m_recentColumn->addWidget(button);
        doctrineShowAdded(button);
        m_recent.append(button);
    }
    // In the order of the edition list; positions of editions not listed are left out.
    for (const Edition& edition : m_model.editions()) {
        // An edition without a stored position gets no entry, so the section has at most one for
        // each listed edition.
        const auto stored = library.lastReadByEdition.find(edition.id);
        if (stored == library.lastReadByEdition.end()) continue;
        // The stored position goes along with the unit, so a click on this entry takes the branch
        // that first persists the pending position.
        DoctrinePlainButton* button = entry(stored->second.unitID, edition.id, stored->second);
        m_lastReadColumn->addWidget(button);
        doctrineShowAdded(button);
        m_lastRead.append(button);
    }
}

}  // namespace vm
