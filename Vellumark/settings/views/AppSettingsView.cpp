/*
 * Builds the settings sheet from a title row, a scrolling column of cards and a row of buttons,
 * and hands the three to the sheet frame. Most cards and the diagnostics buttons act through the
 * controller, which is held by reference and so must outlive the view. Closing is left to the
 * callback given by the owner. The builders also set the members behind the accessors, so these
 * are filled once the constructor is done.
 */
#include "Vellumark/settings/views/AppSettingsView.h"

#include <QVBoxLayout>

#include "Vellumark/common/views/WorkspaceStatusBar.h"
#include "Vellumark/pages/AppServices.h"
#include "Vellumark/settings/SettingsController.h"
#include "Vellumark/settings/views/PagesBaseResourceSettingsView.h"
#include "Vellumark/settings/views/SettingsCards.h"
#include "Vellumark/settings/views/SettingsViewParts.h"

namespace vm {

using namespace viewParts;
using namespace settingsViews;

AppSettingsView::AppSettingsView(SettingsController& controller, std::function<void()> close, QWidget* parent)
    : CanvasView(parent) {
    // The three builders below are arguments of one call, and C++ does not fix the order in which
    // they run. None of them may rely on a member that another one sets.
    setObjectName(QStringLiteral("appSettingsView"));
    // The cards scroll, so the sheet may be shorter than its size where the window is; its
    // header and footer stay whole.
    frameAsSheet({kWidth, kHeight}, buildHeader(), buildCards(controller),
                 buildFooter(controller, std::move(close)), Body::scrolls);
}

QWidget* AppSettingsView::buildHeader() {
    QWidget* row = box(QBoxLayout::LeftToRight, 8);
    boxOf(row)->setContentsMargins(22, 18, 22, 18);
    const QFont font = textStyleFont(TextStyle::title2, QFont::Bold);
    // The symbol takes its size from the title's text style, so the two stay matched, and its
    // colour from the palette it is given instead of a fixed value.
    boxOf(row)->addWidget(symbol(QStringLiteral("gearshape.fill"), textStyleMetrics(TextStyle::title2).pointSize,
                                 [](const QPalette& p) { return p.color(QPalette::WindowText); }),
                          0, Qt::AlignVCenter);
    QLabel* title = label(QStringLiteral("Vellumark 설정"), font);
    title->setObjectName(QStringLiteral("settingsTitle"));
    boxOf(row)->addWidget(title, 0, Qt::AlignVCenter);
    boxOf(row)->addStretch(1);
    return row;
}

QWidget* AppSettingsView::buildCards(SettingsController& controller) {
    const SettingsContext& context = controller.context();
    AppServices& services = context.services;
    // The pack card does not take the controller; what it needs is gathered here, including the
    // window's shared notifications and the test flag.
    PagesBaseResourceSettings::Services pack{services.desktop.filePanels, &context.biblePackNotifications,
                                             services.environment->applicationSupportDirectory(),
                                             services.environment->isTesting()};
    // The order here is the order on screen. The build notice has to stay last, because the object
    // name below goes to the last entry.
    m_cards = {
        settingsCards::permissionCard(controller),
        new PagesBaseResourceSettingsView(std::move(pack)),
        settingsCards::headerReadingCard(controller),
        settingsCards::churchCalendarCard(controller),
        settingsCards::bibleReferenceCard(controller),
        settingsCards::bibleBodyCard(controller),
        settingsCards::sermonDefaultStyleCard(controller),
        settingsCards::toolLayoutResetCard(controller),
        new TestBuildNoticeView,
    };
    m_cards.last()->setObjectName(QStringLiteral("buildNoticeCard"));

    auto* list = new CanvasView;
    list->setObjectName(QStringLiteral("settingsCardList"));
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(18);
    // The cards were made without a parent; adding them to the layout of `list` gives them one,
    // which then deletes them. The const view keeps the loop from detaching the list.
    for (QWidget* card : std::as_const(m_cards)) stack->addWidget(card);
    // Takes up spare height, so a short column stays at the top and its cards are not stretched.
    stack->addStretch(1);

    m_area = new QScrollArea;
    m_area->setObjectName(QStringLiteral("settingsCardArea"));
    m_area->setFrameShape(QFrame::NoFrame);
    // Tab goes from control to control and scrolls each into view; the area itself, which
    // could show no focus, is no stop.
    m_area->setFocusPolicy(Qt::NoFocus);
    // The list follows the width of the viewport. With the horizontal bar off, a card whose
    // minimum width is larger would be cut off at the edge with no bar to reach it.
    m_area->setWidgetResizable(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setWidget(list);
    return m_area;
}

QWidget* AppSettingsView::buildFooter(SettingsController& controller, std::function<void()> close) {
    QWidget* row = box(QBoxLayout::LeftToRight, 8);
    boxOf(row)->setContentsMargins(22, 14, 22, 14);
    QPushButton* copy = symbolButton(QStringLiteral("문제 해결 기록 복사"), QStringLiteral("doc.on.doc"),
                                     QStringLiteral("copyDiagnosticsButton"));
    copy->setToolTip(QStringLiteral("이번 실행의 최근 100개 작업 종류·결과·시간을 복사합니다."));
    // With `this` as context the connection ends with the view, but the controller is captured by
    // reference and must still exist at each click.
    connect(copy, &QPushButton::clicked, this, [&controller] { controller.copyDiagnostics(); });
    QPushButton* clear = symbolButton(QStringLiteral("기록 지우기"), QString(), QStringLiteral("clearDiagnosticsButton"));
    connect(clear, &QPushButton::clicked, this, [&controller] { controller.clearDiagnostics(); });
    m_close = symbolButton(QStringLiteral("닫기"), QString(), QStringLiteral("settingsCloseButton"));
    // The callback is moved into the connection, so `close` is empty after this line. A sheet made
    // without a callback has a button that does nothing.
    connect(m_close, &QPushButton::clicked, this, [close = std::move(close)] {
        if (close) close();
    });
    boxOf(row)->addWidget(copy);
    boxOf(row)->addWidget(clear);
    boxOf(row)->addStretch(1);
    boxOf(row)->addWidget(m_close);
    return row;
}

}  // namespace vm
