/*
 * Builds the window's bottom row and keeps it current, and paints the version badge and the notice
 * card. A change of the status line runs `followStatus`, which works out the shown text from the
 * new status and the held failure, and then `refresh`, which writes it into the widgets. A change
 * of the busy flags or of the permission needs `refresh` alone. `m_heldFailure` links these paths:
 * `followStatus` sets it, and a press seen by the event filter or the `failureEnded` signal clears
 * it. Since `refresh` only reads `m_shown`, `followStatus` has to run before it whenever the
 * status changed.
 */
#include "Vellumark/common/views/WorkspaceStatusBar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

#include "Vellumark/common/StatusLine.h"
#include "Vellumark/common/views/VellumarkDesign.h"
#include "Vellumark/common/views/ViewParts.h"
#include "suitekit/views/OrvelViewParts.h"
#include "suitekit/views/PlatformStyle.h"

namespace vm {

namespace {

// Scales the colour's own alpha instead of replacing it: a colour with alpha 0.5 and an opacity of
// 0.11 comes out at 0.055.
QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

}  // namespace

// Version badge

TestBuildBadge::TestBuildBadge(QWidget* parent) : QLabel(versionText(), parent) {
    setFont(textStyleFont(TextStyle::caption, QFont::DemiBold));
    useSecondaryForeground(this);
    setContentsMargins(8, 4, 8, 4);
    setToolTip(QStringLiteral("앱 버전 · 개발 및 자료 이용 안내는 설정에서 확인하세요"));
    setAccessibleName(QStringLiteral("Vellumark 앱 버전"));
}

QString TestBuildBadge::versionText() {
    const QString version = QCoreApplication::applicationVersion();
    return QStringLiteral("v") + (version.isEmpty() ? QStringLiteral("1.0") : version);
}

void TestBuildBadge::paintEvent(QPaintEvent* event) {
    // Half the height as the radius gives the badge round ends. The panel is painted first,
    // because the base class then draws the text over it.
    orvel::paintRoundedPanel(this, height() / 2.0, withOpacity(standardColors::secondary(palette()), 0.11));
    QLabel::paintEvent(event);
}

// Notice card

TestBuildNoticeView::TestBuildNoticeView(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new SymbolView(QStringLiteral("hammer.fill"),
                                  textStyleMetrics(TextStyle::headline).pointSize,
                                  [](const QPalette& p) { return p.color(QPalette::WindowText); }));
    row->addWidget(
        new orvel::KitLabel(QStringLiteral("개인 개발 테스트 버전"), textStyleFont(TextStyle::headline)));
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(orvel::secondaryLabel(QString(), TextStyle::caption));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TestBuildNoticeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(background, VellumarkDesign::panel(palette()));
    // The border's corners are rounder than the background's.
    painter.setPen(QPen(withOpacity(palette().color(QPalette::WindowText), 0.13), 1));
    // The inset of half a pixel keeps the whole one-pixel line inside the widget; on the bare
    // rectangle its outer half would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// Status bar

WorkspaceStatusBar::WorkspaceStatusBar(StatusLine& status, BusyFlags& busy, QWidget* parent)
    : QWidget(parent), m_status(status), m_busy(busy) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 10, 18, 10);
    row->setSpacing(10);

    // The bar and its caption sit in one widget, so `refresh` shows or hides them with a single
    // call.
    m_busyMark = new QWidget;
    auto* busyRow = new QHBoxLayout(m_busyMark);
    busyRow->setContentsMargins(0, 0, 0, 0);
    busyRow->setSpacing(10);
    auto* progress = new QProgressBar;
    // A range from 0 to 0 makes the bar show endless activity instead of a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(48, 8);
    busyRow->addWidget(progress);
    auto* working = new QLabel(QStringLiteral("작업 중"));
    working->setFont(textStyleFont(TextStyle::caption, QFont::Medium));
    busyRow->addWidget(working);
    row->addWidget(m_busyMark);

    const qreal body = textStyleMetrics(TextStyle::body).pointSize;
    // `refresh` shows exactly one of the busy mark and these two symbols at a time.
    m_failureMark = new SymbolView(QStringLiteral("exclamationmark.circle.fill"), body, standardColors::red);
    m_infoMark = new SymbolView(QStringLiteral("info.circle"), body, standardColors::secondary);
    row->addWidget(m_failureMark);
    row->addWidget(m_infoMark);

    m_text = new QLabel;
    m_text->setObjectName(QStringLiteral("workspace-status"));
    m_text->setFont(textStyleFont(TextStyle::caption));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // By default QLabel guesses the format, and a message that looks like HTML would be rendered
    // as markup.
    m_text->setTextFormat(Qt::PlainText);
    useSecondaryForeground(m_text);
    // At most two lines; the rest is cut, the accessibility label keeps the whole text.
    m_text->setWordWrap(true);
    // The limit comes from the font set above, so the font has to be set first: with a line
    // spacing of 15 pixels the label stops at 30. A later change of font would need this line
    // again.
    m_text->setMaximumHeight(2 * QFontMetrics(m_text->font()).lineSpacing());
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_text, 1);
    row->addSpacing(8);

    m_permission = new QPushButton;
    m_permission->setObjectName(QStringLiteral("workspace-permission"));
    m_permission->setFlat(true);
    m_permission->setFont(textStyleFont(TextStyle::caption));
    m_permission->setToolTip(QStringLiteral("Pages 연결 권한 확인"));
    viewParts::showsFocusRing(m_permission);
    row->addWidget(m_permission);
    row->addWidget(new TestBuildBadge);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(16);
    row->addWidget(divider);
    m_settings = new QPushButton(QStringLiteral("설정"));
    m_settings->setObjectName(QStringLiteral("workspace-settings"));
    m_settings->setIcon(viewParts::symbolIcon(QStringLiteral("gearshape"), palette().color(QPalette::ButtonText)));
    m_settings->setFont(textStyleFont(TextStyle::callout));
    m_settings->setToolTip(QStringLiteral("Vellumark 설정 · Ctrl+,"));
    m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    viewParts::showsFocusRing(m_settings);
    row->addWidget(m_settings);

    // `m_openSettings` is looked up at the click, not at the connection, so it may be set after
    // construction. Until then a click does nothing.
    const auto open = [this] {
        if (m_openSettings) m_openSettings();
    };
    connect(m_permission, &QPushButton::clicked, this, open);
    connect(m_settings, &QPushButton::clicked, this, open);
    connect(&m_status, &StateSlice::changed, this, [this] {
        followStatus();
        refresh();
    });
    connect(&m_status, &StatusLine::failureEnded, this, [this](const QString& line) {
        // Only the end of the failure being held matters; the end of an earlier one must not
        // remove a newer one. After the clearing, `followStatus` starts from the current status
        // and holds it again if the status line still reports a failure.
        if (line != m_heldFailure) return;
        m_heldFailure.clear();
        followStatus();
        refresh();
    });
    connect(&m_busy, &StateSlice::changed, this, [this] { refresh(); });
    // The bar gets no events for presses on other widgets, so it watches the whole application and
    // picks out its own window's presses in `eventFilter`.
    qApp->installEventFilter(this);
    followStatus();
    refresh();
}

bool WorkspaceStatusBar::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Spontaneous events come from the window system; events sent by the program itself do not
    // count as the person acting.
    if ((type == QEvent::KeyPress || type == QEvent::MouseButtonPress) && event->spontaneous() &&
        !m_heldFailure.isEmpty() && !QApplication::activeModalWidget()) {
        // A press in a sheet or a panel goes on with what was started before the failure.
        const auto* target = qobject_cast<QWidget*>(watched);
        // Objects that are not widgets also pass through the filter, and the cast gives null for
        // them. Only the held text is dropped: `m_shown` stays as it is, so the failure remains
        // readable until the next status change.
        if (target && target->window() == window()) m_heldFailure.clear();
    }
    // The press is only observed and goes on to its target.
    return QWidget::eventFilter(watched, event);
}

// Suppose "❌ A" is held. A progress line "B" then shows as "B", a line break and "❌ A"; a further
// line "C" replaces only "B", as the held text is kept apart from the shown one. A closing "✅ D"
// shows alone and drops the failure.
void WorkspaceStatusBar::followStatus() {
    const QString& status = m_status.status();
    // The ready line is no progress: it is written to take back a failure that no longer holds.
    const bool outcome = status.isEmpty() || status == StatusLine::kInitial ||
                         status.startsWith(QStringLiteral("✅")) || status.startsWith(QStringLiteral("⚠️")) ||
                         status.startsWith(QStringLiteral("❌"));
    // Tested before the prefixes, so a new failure takes the place of the held one instead of
    // being stacked on it.
    if (m_status.showsFailure()) {
        m_heldFailure = status;
        m_shown = status;
    } else if (!outcome && !m_heldFailure.isEmpty()) {
        m_shown = status + u'\n' + m_heldFailure;
    } else {
        m_heldFailure.clear();
        m_shown = status;
    }
}

void WorkspaceStatusBar::setAccessibilityTrusted(bool trusted) {
    m_trusted = trusted;
    refresh();
}

// Busy comes before both symbols, in the same order as in `refresh`, so the answer matches the
// visible mark. `showsFailure` searches all of `m_shown`, so a progress line above a held "❌" text
// still gives the failure symbol.
QString WorkspaceStatusBar::activityMark() const {
    if (m_busy.isBusy()) return QStringLiteral("busy");
    return showsFailure() ? m_failureMark->systemName() : m_infoMark->systemName();
}

void WorkspaceStatusBar::refresh() {
    const bool busy = m_busy.isBusy();
    m_busyMark->setVisible(busy);
    m_failureMark->setVisible(!busy && showsFailure());
    m_infoMark->setVisible(!busy && !showsFailure());
    m_text->setText(m_shown);
    m_text->setAccessibleName(QStringLiteral("작업 상태: ") + m_shown);
    m_permission->setText(m_trusted ? QStringLiteral("접근성 허용됨") : QStringLiteral("접근성 설정 필요"));
    const QColor tint = m_trusted ? standardColors::secondary(palette()) : standardColors::orange(palette());
    m_permission->setIcon(viewParts::symbolIcon(
        m_trusted ? QStringLiteral("checkmark.shield") : QStringLiteral("exclamationmark.shield"), tint));
    // Starting from the bar's palette, not the button's, lets each call replace the earlier tint
    // completely.
    QPalette tinted = palette();
    tinted.setColor(QPalette::ButtonText, tint);
    m_permission->setPalette(tinted);
}

}  // namespace vm
