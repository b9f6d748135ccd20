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
    for (MainMode mode : mainMode::allCases) {
        switch (mode) {
        case MainMode::templates: m_workspace->addWidget(buildTemplates()); break;
        case MainMode::editingTools: m_workspace->addWidget(buildEditingTools()); break;
        case MainMode::sermonMaterials: m_workspace->addWidget(buildSermonMaterials()); break;
        case MainMode::doctrineDiscipline: m_workspace->addWidget(buildDoctrineDiscipline()); break;
        }
    }
    column->addWidget(m_workspace, 1);
    column->addWidget(viewParts::divider());

    m_statusBar = new WorkspaceStatusBar(m_session->status, m_session->busy);
    // Where the window has room sheets leave it uncovered: actions inside them report there.
    m_statusBar->setObjectName(viewParts::kWindowStatusBarName);
    m_statusBar->setOpenSettings([this] { m_session->shell.setShowAppSettings(true); });
    column->addWidget(m_statusBar);
    m_settingsPresentations =
        new SettingsPresentations(m_session->presentations, m_session->settingsController, this);

    ShellState& shell = m_session->shell;
    connect(&shell, &StateSlice::changed, this, [this](const QString& field) {
        if (field == QLatin1String("mode")) showMode();
        if (field == QLatin1String("isAccessibilityTrusted"))
            m_statusBar->setAccessibilityTrusted(m_session->shell.isAccessibilityTrusted());
    });
    m_statusBar->setAccessibilityTrusted(shell.isAccessibilityTrusted());
    showMode();
}

QWidget* ContentView::buildEditingTools() {
    MainSession& session = *m_session;
    AppServices& services = session.services();
    // The AI places of the palette and the AI sheets call the session's AI controllers.
    const AIControllers ai{session.aiEditing, session.busy,     session.aiToolCards, session.aiRequests,
                           session.aiApplication, session.aiSettings, session.aiPrompts, session.aiReview};
    ToolPaletteActions toolActions = paletteActions(
        session.toolLayout, [&session](LocalEditingTool tool) { session.localToolRunner.runLocalTool(tool); });
    toolActions.ai = aiToolActions(session.toolLayout, ai);
    auto* palette = new ToolPaletteView(session.editingTools, std::move(toolActions), session.toolPreview,
                                        *services.clock);
    if (services.desktop.pasteboard) {
        EditingToolPresentations::Actions actions;
        actions.saveLocalToolEdits = [&session](LocalEditingTool tool) {
            session.toolLayout.saveLocalToolEdits(tool);
        };
        actions.createEditingToolFolder = [&session] { session.toolLayout.createEditingToolFolder(); };
        actions.renameEditingToolFolder = [&session] { session.toolLayout.renameEditingToolFolder(); };
        actions.saveAIToolEdits = [&session](AIToolKind tool) { session.toolLayout.saveAIToolEdits(tool); };
        actions.restoreAIToolCatalogueTexts = [&session](AIToolKind tool) {
            session.toolLayout.restoreAIToolCatalogueTexts(tool);
        };
        actions.ai.emplace(ai);
        m_toolPresentations =
            new EditingToolPresentations(session.presentations, session.editingTools,
                                         *services.desktop.pasteboard, this, std::move(actions));
    }
    return palette;
}

QWidget* ContentView::buildSermonMaterials() {
    MainSession& session = *m_session;
    return new SermonMaterialsView(SermonViewContext{session.sermonMaterialsController, session.sermonInsertion,
                                                     session.sermonRecentQueries,
                                                     session.services().desktop.urlOpener});
}

QWidget* ContentView::buildTemplates() {
    MainSession& session = *m_session;
    m_templatePresentations = new TemplatePresentations(session.presentations, session.templateLibrary,
                                                        session.templateLibraryController, this);
    return new TemplateLibraryView(session.templateLibrary, session.templateLibraryController);
}

QWidget* ContentView::buildDoctrineDiscipline() {
    MainSession& session = *m_session;
    const DesktopServices& desktop = session.services().desktop;
    return new PagesDoctrineDisciplineView(*session.doctrineDiscipline, desktop.filePanels, desktop.urlOpener);
}

void ContentView::showMode() {
    m_workspace->setCurrentIndex(int(m_session->shell.mode()));
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_session->hasAppeared()) m_session->handleAppearance();
}

bool ContentView::focusNextPrevChild(bool next) {
    return viewParts::focusNextTabStop(this, next) || QWidget::focusNextPrevChild(next);
}

void ContentView::handleDisappearance() {
    m_session->handleDisappearance();
}

}  // namespace vm
