/*
 * Builds the onboarding sheet: a header, three fixed steps beside a permission panel, and a footer
 * with the hide checkbox and the start button. Clicks in the panel go to the controller, which
 * updates the shell state; the view watches that state and refreshes the panel or the checkbox, so
 * a change made elsewhere shows here too. The checkbox writes to the shell directly, and the start
 * button only runs the callback given by the owner. The controller and its shell must outlive the
 * view.
 */
#include "Vellumark/settings/views/OnboardingView.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Vellumark/calendar/views/HeaderIdentityView.h"
#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/settings/SettingsController.h"
#include "Vellumark/settings/views/SettingsViewParts.h"

namespace vm {

using namespace viewParts;
using namespace settingsViews;

namespace {

// One row of the steps column. The number appears in the heading and also in the row's object
// name, so it must be unique.
struct Step {
    int number;
    QString title;
    QString detail;
    QString icon;
};

const QList<Step>& steps() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and no strings are made at start-up.
    static const QList<Step> rows{
        {1, QStringLiteral("Pages 실행"), QStringLiteral("Apple Pages에서 사용할 문서를 엽니다."),
         QStringLiteral("doc.text")},
        {2, QStringLiteral("접근성 권한 허용"),
         QStringLiteral("Vellumark가 선택 영역을 복사하고 결과를 붙여넣을 수 있게 허용합니다."),
         QStringLiteral("hand.raised")},
        {3, QStringLiteral("글을 선택하고 기능 실행"),
         QStringLiteral("Pages에서 글을 드래그한 뒤 원하는 템플릿이나 수정 도구를 누릅니다."),
         QStringLiteral("cursorarrow.click.2")},
    };
    return rows;
}

// Works on its own copy of the font, so the caller's font keeps its spacing. The spacing is
// absolute, in pixels, and does not grow with the font size.
QFont spaced(QFont font, qreal letterSpacing) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

// The symbol on a shape tinted with the accent: a circle for a step, a rounded square for the
// program's mark when it has no window icon.
class TintedMark : public QWidget {
public:
    // The symbol is a child centred in a fixed square, and the shape is painted by this widget
    // itself. Qt paints a parent before its children, so the tint lies behind the symbol.
    TintedMark(const QString& symbolName, int side, qreal symbolSize, qreal opacity, bool circle)
        : m_opacity(opacity), m_circle(circle) {
        setFixedSize(side, side);
        auto* centre = new QHBoxLayout(this);
        centre->setContentsMargins(0, 0, 0, 0);
        QWidget* mark = symbol(symbolName, symbolSize, [](const QPalette& p) { return accent(p); });
        // Decoration only: the text beside it says what it is.
        mark->setAccessibleName(QString());
        centre->addWidget(mark, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // A radius of half the width makes a circle: 21 for a badge of 42. The other form rounds
        // by 0.22 of the width, which is 15.84 for a mark of 72. The accent is read from the
        // palette at each painting, so the tint follows a palette change. The outline is
        // transparent with no width.
        paintRoundedRect(this, rect(), m_circle ? width() / 2.0 : width() * 0.22, accent(palette(), m_opacity),
                         Qt::transparent, 0);
    }

private:
    qreal m_opacity;
    bool m_circle;
};

QWidget* applicationIcon() {
    const QIcon icon = QGuiApplication::windowIcon();
    // The fallback has the same 72 by 72 size as the icon label, so the header is laid out alike
    // with or without a window icon.
    if (icon.isNull()) return new TintedMark(HeaderIdentityView::kSymbol, 72, 34, 0.1, false);
    auto* view = new QLabel;
    view->setFixedSize(72, 72);
    // QIcon may return a smaller pixmap than asked for, as it does not enlarge one; the fixed
    // label size keeps the space the same even then.
    view->setPixmap(icon.pixmap(72, 72));
    return view;
}

// One step: the badge, then the numbered title over the wrapping detail.
QWidget* onboardingStep(const Step& step) {
    QWidget* row = box(QBoxLayout::LeftToRight, 12);
    // Gives "onboardingStep1" to "onboardingStep3", while the heading and detail labels share one
    // name across the rows and have to be looked up within their row.
    row->setObjectName(QStringLiteral("onboardingStep%1").arg(step.number));
    boxOf(row)->addWidget(new TintedMark(step.icon, 42, 19, 0.13, true), 0, Qt::AlignTop);
    QWidget* lines = box(QBoxLayout::TopToBottom, 3);
    // Joins number and title into one label, as in "2. 접근성 권한 허용", so both are shown and read out
    // together.
    QLabel* heading =
        label(QString::asprintf("%d", step.number) + QStringLiteral(". ") + step.title, textStyleFont(TextStyle::headline));
    heading->setObjectName(QStringLiteral("onboardingStepHeading"));
    boxOf(lines)->addWidget(heading);
    QLabel* detail = caption(step.detail, QFont::Normal, true, TextStyle::callout);
    detail->setObjectName(QStringLiteral("onboardingStepDetail"));
    boxOf(lines)->addWidget(detail);
    // The stretch gives the text all the width beside the badge, which is what the wrapping detail
    // is broken to. Top alignment keeps the badge level with the heading when the detail takes
    // several lines.
    boxOf(row)->addWidget(lines, 1, Qt::AlignTop);
    return row;
}

}  // namespace

OnboardingView::OnboardingView(SettingsController& controller, std::function<void()> start, QWidget* parent)
    : CanvasView(parent), m_controller(controller), m_startAction(std::move(start)) {
    setObjectName(QStringLiteral("onboardingView"));
    // Must come before the watches below: the builders create `m_permission` and `m_hide`, which
    // the watch callbacks use without a null test.
    frameAsSheet({kWidth, kHeight}, buildHeader(), buildBody(), buildFooter());

    ShellState& shell = m_controller.context().shell;
    whenChanged(shell, {QStringLiteral("isAccessibilityTrusted")}, this, [this] { m_permission->refresh(); });
    // Setting the box to a new value makes it emit `toggled`, which writes the same value back to
    // the shell. It goes no further, because a checkbox that already has the value emits nothing.
    whenChanged(shell, {QStringLiteral("hideOnboardingWhenAccessible")}, this,
                [this, &shell] { m_hide->setChecked(shell.hideOnboardingWhenAccessible()); });
}

QWidget* OnboardingView::permissionPanel() const {
    // Asks for the panel at each call instead of keeping a pointer to it, since a change of trust
    // refreshes what `m_permission` holds.
    return m_permission->content();
}

QWidget* OnboardingView::buildHeader() {
    QWidget* row = box(QBoxLayout::LeftToRight, 16);
    boxOf(row)->setContentsMargins(26, 26, 26, 26);
    boxOf(row)->addWidget(applicationIcon(), 0, Qt::AlignVCenter);
    QWidget* lines = box(QBoxLayout::TopToBottom, 5);
    QLabel* title = label(QStringLiteral("Vellumark 시작하기"), spaced(systemFont(28, QFont::Bold), 0.2));
    title->setObjectName(QStringLiteral("onboardingTitle"));
    boxOf(lines)->addWidget(title);
    QLabel* subtitle = caption(QStringLiteral("교회와 사역을 위한 문서 도구"), QFont::Medium, false, TextStyle::title3);
    // Starts from the font the caption already has, so its weight and text style stay and only the
    // letter spacing changes.
    subtitle->setFont(spaced(subtitle->font(), 0.18));
    subtitle->setContentsMargins(0, 4, 0, 0);
    boxOf(lines)->addWidget(subtitle);
    boxOf(lines)->addWidget(caption(
        QStringLiteral("Pages에서 글을 선택하고 템플릿·수정 도구·예배 준비 도우미를 바로 사용하세요."), QFont::Normal,
        true, TextStyle::body));
    // The lines take the rest of the row, so the last one wraps only at the sheet's edge.
    boxOf(row)->addWidget(lines, 1, Qt::AlignVCenter);
    return row;
}

QWidget* OnboardingView::buildBody() {
    QWidget* row = box(QBoxLayout::LeftToRight, 22);
    boxOf(row)->setContentsMargins(26, 26, 26, 26);
    QWidget* stepsColumn = box(QBoxLayout::TopToBottom, 14);
    boxOf(stepsColumn)->addWidget(
        label(QStringLiteral("처음 한 번만 준비하세요"), textStyleFont(TextStyle::title3, QFont::Bold)));
    for (const Step& step : steps()) boxOf(stepsColumn)->addWidget(onboardingStep(step));
    boxOf(stepsColumn)->addStretch(1);
    // The steps take whatever width the panel leaves. Both columns are aligned to the top, so they
    // start level although their heights differ.
    boxOf(row)->addWidget(stepsColumn, 1, Qt::AlignTop);
    // The panel is handed over as a function, not as a finished widget, so a refresh can build it
    // again from the current trust flag. The function uses `m_controller`, which the constructor
    // sets before any builder runs.
    m_permission = new RebuiltView([this] { return buildPermissionPanel(); });
    // A fixed width keeps the steps column from shifting when the panel's texts change with the
    // trust state.
    m_permission->setFixedWidth(330);
    boxOf(row)->addWidget(m_permission, 0, Qt::AlignTop);
    return row;
}

QWidget* OnboardingView::buildPermissionPanel() {
    // Read once, so symbol, texts and hint agree with each other. Nothing in the panel is updated
    // in place: a later change of the flag reaches it through the watch set in the constructor.
    const bool trusted = m_controller.context().shell.isAccessibilityTrusted();
    QWidget* content = box(QBoxLayout::TopToBottom, 14);

    QWidget* status = box(QBoxLayout::LeftToRight, 10);
    QWidget* mark = trusted ? symbol(QStringLiteral("checkmark.circle.fill"), textStyleMetrics(TextStyle::title2).pointSize,
                                     [](const QPalette& p) { return green(p); })
                            : symbol(QStringLiteral("exclamationmark.triangle.fill"),
                                     textStyleMetrics(TextStyle::title2).pointSize,
                                     [](const QPalette& p) { return standardColors::orange(p); });
    mark->setObjectName(QStringLiteral("onboardingPermissionSymbol"));
    boxOf(status)->addWidget(mark, 0, Qt::AlignVCenter);
    QWidget* lines = box(QBoxLayout::TopToBottom, 2);
    boxOf(lines)->addWidget(label(QStringLiteral("접근성 권한"), textStyleFont(TextStyle::headline)));
    QLabel* state = caption(trusted ? QStringLiteral("허용됨 · Pages 기능을 사용할 수 있습니다.")
                                    : QStringLiteral("허용이 필요합니다."));
    state->setObjectName(QStringLiteral("onboardingPermissionState"));
    boxOf(lines)->addWidget(state);
    boxOf(status)->addWidget(lines, 1);
    boxOf(content)->addWidget(status);

    boxOf(content)->addWidget(caption(QStringLiteral("버튼을 누르면 시스템 설정의 ‘손쉬운 사용’ 목록이 바로 열립니다. "
                                                     "목록에서 Vellumark를 켠 뒤 이 앱으로 돌아오세요."),
                                      QFont::Normal, true, TextStyle::callout));

    QPushButton* open = prominentButton(trusted ? QStringLiteral("손쉬운 사용 설정 보기")
                                                : QStringLiteral("손쉬운 사용 설정 열기"),
                                        QStringLiteral("onboardingOpenSettingsButton"));
    open->setIcon(symbolIcon(QStringLiteral("gearshape.fill"), Qt::white));
    open->setMinimumHeight(32);
    // The action rechecks the trust first, so a changed flag can refresh this panel while the
    // click is still being handled. The callback uses only the view, not the button or other parts
    // of the panel.
    connect(open, &QPushButton::clicked, this, [this] { m_controller.openAccessibilitySettings(); });
    boxOf(content)->addWidget(open);

    QPushButton* recheck = symbolButton(QStringLiteral("권한 상태 다시 확인"), QStringLiteral("arrow.clockwise"),
                                        QStringLiteral("onboardingRecheckButton"));
    // Offered in both states, so a permission that was withdrawn in the meantime can be noticed as
    // well. Without a change of the flag the panel stays as it is.
    connect(recheck, &QPushButton::clicked, this, [this] { m_controller.recheckAccessibilityTrust(); });
    boxOf(content)->addWidget(recheck, 0, Qt::AlignHCenter);

    // Adding the program to the list by hand only matters while permission is lacking, so the
    // panel is one line of advice shorter once it is granted.
    if (!trusted) {
        QLabel* hint = caption(
            QStringLiteral("Vellumark가 목록에 없다면 아래의 + 버튼으로 응용 프로그램 폴더의 Vellumark를 추가하세요."),
            QFont::Normal, true);
        hint->setObjectName(QStringLiteral("onboardingPlusHint"));
        boxOf(content)->addWidget(hint);
    }
    auto* panel = new WorkspaceCard(18, content);
    panel->setObjectName(QStringLiteral("onboardingPermissionPanel"));
    return panel;
}

QWidget* OnboardingView::buildFooter() {
    QWidget* row = box(QBoxLayout::LeftToRight, 8);
    boxOf(row)->setContentsMargins(18, 18, 18, 18);
    ShellState& shell = m_controller.context().shell;
    m_hide = new QCheckBox(QStringLiteral("다음부터 보지 않기"));
    m_hide->setObjectName(QStringLiteral("onboardingHideCheckbox"));
    showsFocusRing(m_hide);
    // Set before `toggled` is connected, so showing the stored choice does not write it back to
    // the shell.
    m_hide->setChecked(shell.hideOnboardingWhenAccessible());
    // The choice is stored at each toggle, not when the sheet is left, so it holds even if the
    // start button is never pressed.
    connect(m_hide, &QCheckBox::toggled, this,
            [&shell](bool hide) { shell.setHideOnboardingWhenAccessible(hide); });
    boxOf(row)->addWidget(m_hide, 0, Qt::AlignVCenter);
    boxOf(row)->addStretch(1);
    m_start = prominentButton(QStringLiteral("시작하기"), QStringLiteral("onboardingStartButton"));
    m_start->setMinimumHeight(32);
    connect(m_start, &QPushButton::clicked, this, [this] {
        // A view made without a start action keeps a working button that does nothing; calling the
        // empty function would throw.
        if (m_startAction) m_startAction();
    });
    boxOf(row)->addWidget(m_start, 0, Qt::AlignVCenter);
    return row;
}

}  // namespace vm
