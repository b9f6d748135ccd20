/*
 * Assembles the main window's content: the header on top, a stack with one page per mode in the
 * middle, and the status bar below, plus the objects that present the sheets. The view owns the
 * MainSession, and the screens work on its state and controllers by reference, so the session has
 * to outlive them. A change of the shell's mode leads to showMode, which builds that mode's screen
 * the first time and reuses it later. Showing the window starts the session's appearance work, and
 * the destructor ends with its disappearance work.
 */
#include "Vellumark/app/ContentView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "Vellumark/calendar/views/HeaderBibleVerseView.h"
#include "Vellumark/calendar/views/HeaderIdentityView.h"
#include "Vellumark/calendar/views/UpcomingSundayBadge.h"
#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/common/views/VellumarkDesign.h"
#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/common/views/WorkspaceStatusBar.h"
#include "Vellumark/doctrine/views/PagesDoctrineDisciplineView.h"
#include "Vellumark/pages/AppServices.h"
#include "Vellumark/settings/views/SettingsPresentations.h"
#include "Vellumark/sermon/views/SermonMaterialsView.h"
#include "Vellumark/templates/views/TemplateLibraryView.h"
#include "Vellumark/templates/views/TemplatePresentations.h"
#include "Vellumark/tools/views/EditingToolPresentations.h"
#include "Vellumark/tools/views/ToolPaletteView.h"
#include "suitekit/views/PlatformStyle.h"

namespace vm {

ContentView::ContentView(AppServices& services, NotificationCenter& notifications, SystemEvents& systemEvents,
                         QWidget* parent)
    : QWidget(parent), m_session(std::make_unique<MainSession>(services, notifications, systemEvents)) {
    // Loading comes before build, which already reads the session, for example the mode that picks
    // the first screen. The other constructor does not load: its session must arrive in the state
    // the window is to show.
    m_session->load();
    build();
}

ContentView::ContentView(std::unique_ptr<MainSession> session, QWidget* parent)
    : QWidget(parent), m_session(std::move(session)) {
    build();
}

ContentView::~ContentView() {
    // The screens go first: the shut-down work changes state they would redraw for, inside a
    // window that is already being taken apart.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    handleDisappearance();
}

void ContentView::build() {
    setObjectName(QStringLiteral("contentView"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setAutoFillBackground(true);
    QPalette canvas = palette();
    canvas.setColor(QPalette::Window, VellumarkDesign::canvas(palette()));
    canvas.setColor(QPalette::Highlight, VellumarkDesign::accent(palette()));
    setPalette(canvas);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header: identity, the coming Sunday, the modes and the verse panel.
    m_navigation = new MainModeNavigation(m_session->shell);
    m_header = new VLAppHeaderLayout(
        new HeaderIdentityView,
        new UpcomingSundayBadge(m_session->calendarHeader, m_session->churchCalendar()), m_navigation,
        new HeaderBibleVerseView(m_session->headerReading, *m_session->services().preferences));
    auto* headerHost = new QWidget;
    // Sheets leave it uncovered, so the verse stays legible beside them.
    headerHost->setObjectName(viewParts::kWindowHeaderName);
    auto* headerMargins = new QVBoxLayout(headerHost);
    headerMargins->setContentsMargins(16, 12, 16, 6);
    headerMargins->addWidget(m_header);
    column->addWidget(headerHost);
    column->addWidget(viewParts::divider());

    m_workspace = new QStackedWidget;
    m_workspace->setObjectName(QStringLiteral("workspaceArea"));
    // Each mode's screen is made when it is first shown: the first frame waits only for the one
    // on show. Until then its place holds an empty page.
    for (std::size_t i = 0; i < mainMode::allCases.size(); ++i) m_workspace->addWidget(new QWidget);
    column->addWidget(m_workspace, 1);
    column->addWidget(viewParts::divider());

    m_statusBar = new WorkspaceStatusBar(m_session->status, m_session->busy);
    // Where the window has room sheets leave it uncovered: actions inside them report there.
    m_statusBar->setObjectName(viewParts::kWindowStatusBarName);
    m_statusBar->setOpenSettings([this] { m_session->shell.setShowAppSettings(true); });
    column->addWidget(m_statusBar);
    m_settingsPresentations =
        new SettingsPresentations(m_session->presentations, m_session->settingsController, this);
    // The sheets of the templates and the editing tools open from anywhere, their screens or not.
    m_templatePresentations = new TemplatePresentations(m_session->presentations, m_session->templateLibrary,
                                                        m_session->templateLibraryController, this);
    buildEditingToolPresentations();

    ShellState& shell = m_session->shell;
    connect(&shell, &StateSlice::changed, this, [this](const QString& field) {
        if (field == QLatin1String("mode")) showMode();
        if (field == QLatin1String("isAccessibilityTrusted"))
            m_statusBar->setAccessibilityTrusted(m_session->shell.isAccessibilityTrusted());
    });
    // The signal above reports changes, not the starting values, so both are applied once by hand
    // here.
    m_statusBar->setAccessibilityTrusted(shell.isAccessibilityTrusted());
    showMode();
}

namespace {

// The AI places of the palette and the AI sheets call the session's AI controllers.
AIControllers aiControllers(MainSession& session) {
    // The values are matched by position, so their order must stay in step with AIControllers.
    return {session.aiEditing,     session.busy,       session.aiToolCards, session.aiRequests,
            session.aiApplication, session.aiSettings, session.aiPrompts,   session.aiReview};
}

}  // namespace

QWidget* ContentView::buildEditingTools() {
    MainSession& session = *m_session;
    // The lambda captures a reference to the session object itself, not to this function's local
    // name, so it stays valid after the return for as long as m_session holds that object.
    ToolPaletteActions toolActions = paletteActions(
        session.toolLayout, [&session](LocalEditingTool tool) { session.localToolRunner.runLocalTool(tool); });
    toolActions.ai = aiToolActions(session.toolLayout, aiControllers(session));
    return new ToolPaletteView(session.editingTools, std::move(toolActions), session.toolPreview,
                               *session.services().clock);
}

void ContentView::buildEditingToolPresentations() {
    MainSession& session = *m_session;
    AppServices& services = session.services();
    // The sheets need the pasteboard by reference. Without one they are not made, and
    // m_toolPresentations keeps its initial value.
    if (!services.desktop.pasteboard) return;
    EditingToolPresentations::Actions actions;
    actions.saveLocalToolEdits = [&session](LocalEditingTool tool) { session.toolLayout.saveLocalToolEdits(tool); };
    actions.createEditingToolFolder = [&session] { session.toolLayout.createEditingToolFolder(); };
    actions.renameEditingToolFolder = [&session] { session.toolLayout.renameEditingToolFolder(); };
    actions.saveAIToolEdits = [&session](AIToolKind tool) { session.toolLayout.saveAIToolEdits(tool); };
    actions.restoreAIToolCatalogueTexts = [&session](AIToolKind tool) {
        session.toolLayout.restoreAIToolCatalogueTexts(tool);
    };
    actions.ai.emplace(aiControllers(session));
    m_toolPresentations = new EditingToolPresentations(session.presentations, session.editingTools,
                                                       *services.desktop.pasteboard, this, std::move(actions));
}

QWidget* ContentView::buildSermonMaterials() {
    MainSession& session = *m_session;
    return new SermonMaterialsView(SermonViewContext{session.sermonMaterialsController, session.sermonInsertion,
                                                     session.sermonRecentQueries,
                                                     session.services().desktop.urlOpener});
}

QWidget* ContentView::buildTemplates() {
    MainSession& session = *m_session;
    return new TemplateLibraryView(session.templateLibrary, session.templateLibraryController);
}

QWidget* ContentView::buildDoctrineDiscipline() {
    MainSession& session = *m_session;
    const DesktopServices& desktop = session.services().desktop;
    // doctrineDiscipline is dereferenced without a test, so the session must hold it by the time
    // this mode is first shown.
    return new PagesDoctrineDisciplineView(*session.doctrineDiscipline, desktop.filePanels, desktop.urlOpener);
}

QWidget* ContentView::buildScreen(MainMode mode) {
    switch (mode) {
    case MainMode::templates: return buildTemplates();
    case MainMode::editingTools: return buildEditingTools();
    case MainMode::sermonMaterials: return buildSermonMaterials();
    case MainMode::doctrineDiscipline: return buildDoctrineDiscipline();
    }
    // Reached by a value outside the cases above, which gets an empty page. With no default label,
    // compilers can warn when a new mode has no case.
    return new QWidget;
}

void ContentView::showMode() {
    const MainMode mode = m_session->shell.mode();
    const int index = int(mode);
    if (!m_built[index]) {
        m_built[index] = true;
        QWidget* empty = m_workspace->widget(index);
        // For index 2 the new screen goes in at 2 and pushes the empty page to 3 and later pages
        // up by one; removing the empty page brings those back to their own numbers. removeWidget
        // does not delete, hence the explicit delete. The current index can shift meanwhile, so it
        // is set last.
        m_workspace->insertWidget(index, buildScreen(mode));
        m_workspace->removeWidget(empty);
        delete empty;
    }
    m_workspace->setCurrentIndex(index);
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the window is shown again, so the session is asked first
    // whether it has already appeared.
    if (!m_session->hasAppeared()) m_session->handleAppearance();
}

bool ContentView::focusNextPrevChild(bool next) {
    // Qt's own tab order is the fallback, tried when focusNextTabStop returns false.
    return viewParts::focusNextTabStop(this, next) || QWidget::focusNextPrevChild(next);
}

void ContentView::handleDisappearance() {
    m_session->handleDisappearance();
}

}  // namespace vm
