/*
 * Builds the sheet that shows what a pending template import would do and lets the person change
 * the conflict policy, cancel or confirm. The constructor lays out the fixed frame once; refresh()
 * then fills in the notice, the summary pills, the outcome list and the effect line from the
 * shared library state. Clicks go to the controller and change nothing in the view directly: the
 * view hears of the result through the state's changed signal and refreshes for the four fields it
 * reads. The colour, symbol and title of each import action come from one lookup, so a pill and
 * the rows of the same action agree.
 */
#include "Vellumark/templates/views/TemplateImportPreviewView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/templates/TemplateLibraryController.h"
#include "Vellumark/templates/TemplateLibraryRules.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "Vellumark/common/views/LazyColumn.h"
#include "Vellumark/templates/views/TemplateViewParts.h"

namespace vm {

using namespace viewParts;

namespace {

// What a policy segment keeps between its title and each of its borders.
constexpr int kSegmentPadding = 14;

// How an import action is presented. The tint is a function of the palette, not a fixed colour, so
// whoever paints with it can ask again at each paint and follow a change of palette.
struct ActionLook {
    QString title;
    ImportSummaryPill::Tint tint;
    QString symbol;
};

// Skip leaves the switch and shares the final return, so a value outside the listed cases is shown
// as skipped too.
ActionLook look(TemplateImportAction action) {
    switch (action) {
        case TemplateImportAction::add:
            return {QStringLiteral("추가"), [](const QPalette& p) { return standardColors::blue(p); },
                    QStringLiteral("plus.circle.fill")};
        case TemplateImportAction::rename:
            return {QStringLiteral("이름 변경"), [](const QPalette& p) { return indigo(p); },
                    QStringLiteral("pencil.circle.fill")};
        case TemplateImportAction::replace:
            return {QStringLiteral("교체"), [](const QPalette& p) { return standardColors::orange(p); },
                    QStringLiteral("arrow.triangle.2.circlepath.circle.fill")};
        case TemplateImportAction::skip:
            break;
    }
    return {QStringLiteral("건너뜀"), [](const QPalette& p) { return secondary(p); },
            QStringLiteral("forward.circle.fill")};
}

QString countText(const QString& before, qsizetype count, const QString& after) {
    return before + QString::number(count) + after;
}

// A stable English name used to build object names. The title the person reads comes from
// ImportConflictPolicies::rawValue instead, so the two can differ.
QString policyCaseName(ImportConflictPolicy policy) {
    switch (policy) {
        case ImportConflictPolicy::rename:
            return QStringLiteral("rename");
        case ImportConflictPolicy::replace:
            return QStringLiteral("replace");
        case ImportConflictPolicy::skip:
            break;
    }
    return QStringLiteral("skip");
}

// A faint rounded fill of a colour behind a widget's content.
class TintedPanel : public QWidget {
public:
    // Takes no parent: the layout that the panel is added to gives it one, and with it an owner.
    TintedPanel(ImportSummaryPill::Tint tint, qreal opacity, qreal radius)
        : m_tint(std::move(tint)), m_opacity(opacity), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QColor fill = m_tint(palette());
        // Multiplies the tint's own alpha instead of replacing it, so a colour that is already
        // translucent gets fainter still: alpha 0.5 at opacity 0.08 paints at 0.04.
        fill.setAlphaF(fill.alphaF() * m_opacity);
        paintRoundedRect(this, rect(), m_radius, fill, Qt::transparent, 0);
    }

private:
    ImportSummaryPill::Tint m_tint;
    qreal m_opacity;
    qreal m_radius;
};

}  // namespace

// --- Pill and row ------------------------------------------------------------------------------

ImportSummaryPill::ImportSummaryPill(const QString& title, qsizetype value, Tint tint, const QString& identifier,
                                     QWidget* parent)
    : QWidget(parent), m_tint(tint) {
    setObjectName(identifier);
    // The title and the count are read as one phrase, for example "추가 3".
    setAccessibleName(title + u' ' + QString::number(value));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(5);
    // The tint is used again for both labels, which is why the member was given a copy and not a
    // moved value.
    row->addWidget(label(title, textStyleFont(TextStyle::caption), tint));
    QLabel* number = label(QString::number(value), textStyleFont(TextStyle::caption, QFont::Bold), tint);
    number->setObjectName(QStringLiteral("pillValue"));
    row->addWidget(number);
    // Leaves the pill's combined name as the only one set here. The layout is already installed on
    // the pill, so addWidget has made both labels its children and findChildren reaches them; the
    // pill itself is not in that list.
    for (QWidget* child : findChildren<QWidget*>()) child->setAccessibleName({});
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ImportSummaryPill::paintEvent(QPaintEvent*) {
    QColor fill = m_tint(palette());
    fill.setAlphaF(fill.alphaF() * 0.1);
    // A radius of half the height rounds the ends fully, whatever height the font gives: a pill 28
    // high gets a radius of 14.
    paintRoundedRect(this, rect(), height() / 2.0, fill, Qt::transparent, 0);
}

// The card is created around an empty widget, which the constructor then fills. The position
// serves only to give each row its own object name, since folder names could repeat.
ImportOutcomeRow::ImportOutcomeRow(const TemplateImportOutcome& outcome, qsizetype position, QWidget* parent)
    : WorkspaceCard(14, new QWidget, parent) {
    setObjectName(QStringLiteral("template-import-outcome-") + QString::number(position));
    const ActionLook action = look(outcome.action);
    const QString incoming = countText(QStringLiteral("들어올 템플릿 "), outcome.incomingTemplateCount, QStringLiteral("개"));
    // Made even when the count is 0, because the accessible name below includes it in every case;
    // the visible label appears only from 1 up.
    const QString removed =
        countText(QStringLiteral("기존 템플릿 "), outcome.removedExistingTemplateCount, QStringLiteral("개 제거"));
    // Reads the whole row as one text. Both names are included even when they are equal, unlike
    // the visible row, which then shows the name once.
    setAccessibleName(
        QStringList{action.title, outcome.originalName, outcome.finalName, outcome.reason, incoming, removed}.join(
            QStringLiteral("; ")));

    // The empty widget handed to the base class, found again as the first item of the card's
    // layout. This depends on WorkspaceCard placing its content there.
    QWidget* body = layout()->itemAt(0)->widget();
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->setAlignment(Qt::AlignTop);
    auto* symbolFrame = new QWidget;
    // A fixed width makes the text column start at the same place in every row, however wide the
    // action's symbol is.
    symbolFrame->setFixedWidth(20);
    auto* symbolLayout = new QVBoxLayout(symbolFrame);
    symbolLayout->setContentsMargins(0, 0, 0, 0);
    symbolLayout->addWidget(symbol(action.symbol, 15, action.tint), 0, Qt::AlignHCenter | Qt::AlignTop);
    row->addWidget(symbolFrame, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* names = new QHBoxLayout;
    names->setSpacing(8);
    QLabel* original = oneLineLabel(outcome.originalName, textStyleFont(TextStyle::headline));
    original->setObjectName(QStringLiteral("originalName"));
    names->addWidget(original);
    // The arrow and the second name appear only when the import changes the folder's name, so a
    // findChild for "finalName" gives null in the other rows.
    if (outcome.finalName != outcome.originalName) {
        names->addWidget(symbol(QStringLiteral("arrow.right"), textStyleMetrics(TextStyle::caption).pointSize,
                                secondaryTint()));
        QLabel* final_ = oneLineLabel(outcome.finalName, textStyleFont(TextStyle::headline));
        final_->setObjectName(QStringLiteral("finalName"));
        names->addWidget(final_);
    }
    // Takes the spare width, which pushes the action's title to the right edge.
    names->addStretch(1);
    QLabel* title = label(action.title, textStyleFont(TextStyle::caption, QFont::DemiBold), action.tint);
    title->setObjectName(QStringLiteral("actionTitle"));
    names->addWidget(title);
    column->addLayout(names);
    QLabel* reason = label(outcome.reason, textStyleFont(TextStyle::caption), secondaryTint(), true);
    reason->setObjectName(QStringLiteral("reason"));
    column->addWidget(reason);
    auto* counts = new QHBoxLayout;
    counts->setSpacing(12);
    QLabel* incomingLabel =
        label(incoming, textStyleFont(TextStyle::caption2), [](const QPalette& p) { return tertiary(p); });
    incomingLabel->setObjectName(QStringLiteral("incomingCount"));
    counts->addWidget(incomingLabel);
    if (outcome.removedExistingTemplateCount >= 1) {
        QLabel* removedLabel = label(removed, textStyleFont(TextStyle::caption2),
                                     [](const QPalette& p) { return standardColors::orange(p); });
        removedLabel->setObjectName(QStringLiteral("removedCount"));
        counts->addWidget(removedLabel);
    }
    counts->addStretch(1);
    column->addLayout(counts);
    row->addLayout(column, 1);
}

// --- Preview -----------------------------------------------------------------------------------

TemplateImportPreviewView::TemplateImportPreviewView(TemplateLibraryState& state,
                                                     TemplateLibraryController& controller, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("template-import-preview"));
    // 680 × 620, kept except where the window has no room: then shorter, its list scrolling.
    setFixedWidth(680);
    setMaximumHeight(620);
    resize(680, 620);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    header->addWidget(label(QStringLiteral("가져오기 미리보기"), textStyleFont(TextStyle::title2, QFont::Bold)));
    header->addWidget(label(QStringLiteral("확인하기 전에는 현재 라이브러리와 저장 파일을 변경하지 않습니다."),
                            textStyleFont(TextStyle::callout), secondaryTint(), true));
    column->addLayout(header);

    auto* picker = new QWidget;
    picker->setObjectName(QStringLiteral("template-import-policy"));
    picker->setAccessibleName(QStringLiteral("충돌 처리"));
    auto* pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->setSpacing(0);
    pickerRow->addWidget(label(QStringLiteral("충돌 처리"), textStyleFont(TextStyle::body)));
    pickerRow->addSpacing(10);
    // Exclusive, so checking one segment unchecks the one before; refresh() relies on this and
    // only ever checks.
    m_policies = new QButtonGroup(this);
    m_policies->setExclusive(true);
    for (ImportConflictPolicy policy : ImportConflictPolicies::kAllCases) {
        QPushButton* segment = plainButton(ImportConflictPolicies::rawValue(policy),
                                           QStringLiteral("template-import-policy-") + policyCaseName(policy));
        segment->setCheckable(true);
        // Room on both sides of the longest title, which the style's own margins leave too thin.
        segment->setMinimumWidth(
            std::max(96, segment->fontMetrics().horizontalAdvance(segment->text()) + 2 * kSegmentPadding));
        // The policy's number is the button's id, by which policyButton() and refresh() find the
        // segment. It must not be -1, which QButtonGroup takes as a request to assign an id
        // itself.
        m_policies->addButton(segment, int(policy));
        pickerRow->addWidget(segment);
        // Listens to clicked, not toggled: the setChecked in refresh() emits no clicked, so
        // showing the state's policy does not send it back to the controller as a new choice. The
        // controller is held by reference and must outlive the view.
        connect(segment, &QPushButton::clicked, this, [&controller, policy] {
            controller.updatePendingTemplateImportPolicy(policy);
        });
    }
    pickerRow->addStretch(1);
    column->addWidget(picker);

    // A lasting place for the notice, so that refresh() can remove and rebuild it without losing
    // its position in the column. This place, not the panel inside it, is what notice() returns.
    m_notice = new QWidget;
    m_notice->setObjectName(QStringLiteral("template-import-notice-place"));
    auto* noticeLayout = new QVBoxLayout(m_notice);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_notice);

    m_summary = new QWidget;
    auto* summaryRow = new QHBoxLayout(m_summary);
    summaryRow->setContentsMargins(0, 0, 0, 0);
    summaryRow->setSpacing(10);
    column->addWidget(m_summary);

    m_outcomes = new LazyColumn(10, 0);
    m_outcomes->setObjectName(QStringLiteral("template-import-outcomes"));
    // The list takes the column's spare height between these two limits; further outcomes are
    // reached by scrolling.
    m_outcomes->setMinimumHeight(220);
    m_outcomes->setMaximumHeight(420);
    column->addWidget(m_outcomes, 1);

    m_effectHost = new QWidget;
    auto* effectLayout = new QVBoxLayout(m_effectHost);
    effectLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_effectHost);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = plainButton(QStringLiteral("취소"), QStringLiteral("template-import-cancel"));
    buttons->addWidget(m_cancel);
    m_confirm = prominentButton(QStringLiteral("이대로 가져오기"), QStringLiteral("template-import-confirm"));
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    // Neither button closes the sheet here; both only tell the controller.
    connect(m_cancel, &QPushButton::clicked, this, [&controller] { controller.cancelPendingTemplateImport(); });
    connect(m_confirm, &QPushButton::clicked, this, [&controller] { controller.confirmPendingTemplateImport(); });

    connect(&state, &StateSlice::changed, this, [this](const QString& field) {
        static const QStringList read{QStringLiteral("pendingTemplateImport"),
                                      QStringLiteral("pendingTemplateImportPolicy"),
                                      QStringLiteral("templateImportNotice"),
                                      QStringLiteral("templateImportHasBlockingError")};
        // A field missing from the list leaves the view as it was, so anything more that refresh()
        // comes to read from the state has to be added there.
        if (read.contains(field)) refresh();
    });
    // The signal reports changes only, so what is already pending has to be shown by a first call.
    refresh();
}

// Null when no segment has this policy's id.
QPushButton* TemplateImportPreviewView::policyButton(ImportConflictPolicy policy) const {
    return qobject_cast<QPushButton*>(m_policies->button(int(policy)));
}

// Rebuilds the parts that depend on the plan but only updates the segments and the confirm button,
// which stay the same objects and may be in the middle of their own click when this runs.
void TemplateImportPreviewView::refresh() {
    // Without a pending import the sheet is on its way out; it keeps what it showed.
    const auto& plan = m_state.pendingTemplateImport();
    if (!plan) return;

    // The policy given here must be one of kAllCases, as only those have a segment in the group.
    m_policies->button(int(TemplateLibraryRules::shownImportPolicy(m_state)))->setChecked(true);

    // Notice.
    while (QLayoutItem* item = m_notice->layout()->takeAt(0)) {
        // takeAt hands over the layout item, and deleting the item does not delete its widget, so
        // both are deleted.
        delete item->widget();
        delete item;
    }
    if (const auto& notice = m_state.templateImportNotice()) {
        const bool blocking = m_state.templateImportHasBlockingError();
        // Each branch is wrapped as a Tint so that the choice between the two lambdas has a single
        // type.
        const ImportSummaryPill::Tint tint = blocking ? ImportSummaryPill::Tint([](const QPalette& p) {
            return standardColors::red(p);
        })
                                                      : ImportSummaryPill::Tint([](const QPalette& p) {
                                                            return standardColors::orange(p);
                                                        });
        auto* panel = new TintedPanel(tint, 0.08, 10);
        panel->setObjectName(QStringLiteral("template-import-notice"));
        // Lets code outside tell the two kinds of notice apart without comparing colours or
        // symbols.
        panel->setProperty("blocking", blocking);
        auto* panelLayout = new QHBoxLayout(panel);
        panelLayout->setContentsMargins(12, 12, 12, 12);
        QWidget* text = templateViews::symbolLabel(
            blocking ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("arrow.clockwise.circle.fill"),
            *notice, textStyleFont(TextStyle::callout, QFont::Medium), tint);
        // Takes the first QLabel found inside, so the notice's text has to come before any other
        // label that symbolLabel makes.
        text->findChild<QLabel*>()->setWordWrap(true);
        panelLayout->addWidget(text, 1);
        m_notice->layout()->addWidget(panel);
    }

    // Summary.
    while (QLayoutItem* item = m_summary->layout()->takeAt(0)) {
        // The stretch added by the previous refresh has no widget; widget() is then null and the
        // delete does nothing.
        delete item->widget();
        delete item;
    }
    // Pairs each action with its count and object name, in the order shown. A count of 0 still
    // gets a pill, so the row keeps its four places when the policy changes.
    const struct {
        TemplateImportAction action;
        qsizetype value;
        const char* identifier;
    } pills[] = {
        {TemplateImportAction::add, plan->addedFolderCount(), "template-import-summary-add"},
        {TemplateImportAction::rename, plan->renamedFolderCount(), "template-import-summary-rename"},
        {TemplateImportAction::replace, plan->replacedFolderCount(), "template-import-summary-replace"},
        {TemplateImportAction::skip, plan->skippedFolderCount(), "template-import-summary-skip"},
    };
    auto* summaryRow = static_cast<QHBoxLayout*>(m_summary->layout());
    for (const auto& pill : pills) {
        const ActionLook action = look(pill.action);
        summaryRow->addWidget(
            new ImportSummaryPill(action.title, pill.value, action.tint, QString::fromLatin1(pill.identifier)));
    }
    // Added again each time, since the loop above removed it with the old pills. It keeps the
    // pills at the left.
    summaryRow->addStretch(1);

    // Outcomes.
    const QList<TemplateImportOutcome> outcomes = plan->outcomes;
    LazyColumn::Rows rows;
    // The list builds rows later, when it needs them, so the build function below carries its own
    // copy of the outcomes. A reference into the plan could dangle once the state replaces or
    // drops it. The copy is cheap, as QList shares its data.
    rows.count = outcomes.size();
    rows.estimate = [](qsizetype, int) { return 86; };
    rows.build = [outcomes](qsizetype i) -> QWidget* { return new ImportOutcomeRow(outcomes[i], i); };
    // True keeps the scroll position, so choosing another policy does not throw the person back to
    // the top.
    m_outcomes->setRows(std::move(rows), true);

    // Effect line.
    delete m_effect;
    // The previous line left the host's layout when it was deleted, so nothing has to be taken out
    // first. Both branches below set m_effect again, so it does not keep pointing to the deleted
    // widget.
    const TemplateLibraryRules::TemplateImportEffect effect = TemplateLibraryRules::templateImportEffect(*plan);
    if (effect.removesTemplates) {
        m_effect = templateViews::symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), effect.text,
                                              textStyleFont(TextStyle::callout, QFont::Medium),
                                              [](const QPalette& p) { return standardColors::orange(p); });
    } else {
        m_effect = label(effect.text, textStyleFont(TextStyle::callout), secondaryTint());
    }
    // The same object name for either form, so the line is found whether or not templates are
    // removed.
    m_effect->setObjectName(QStringLiteral("template-import-effect"));
    m_effect->setAccessibleName(effect.text);
    m_effectHost->layout()->addWidget(m_effect);

    // Decided anew at each refresh. When the pending import is gone, refresh() returns before this
    // and the button keeps its last setting.
    m_confirm->setEnabled(TemplateLibraryRules::canConfirmTemplateImport(m_state));
}

}  // namespace vm
