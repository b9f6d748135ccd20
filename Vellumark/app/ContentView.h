#pragma once

#include <QButtonGroup>
#include <QStackedWidget>
#include <QWidget>
#include <array>
#include <memory>

#include "Vellumark/app/MainSession.h"
#include "Vellumark/calendar/views/HeaderNavigation.h"

namespace vm {

class WorkspaceStatusBar;
class VLAppHeaderLayout;
class EditingToolPresentations;
class TemplatePresentations;
class SettingsPresentations;

// The root view of the window: the header, the workspace of the current mode and the status
// bar, over the session that holds the whole working state.
class ContentView : public QWidget {
    Q_OBJECT
public:
    // Makes the session and performs its loads.
    ContentView(AppServices& services, NotificationCenter& notifications, SystemEvents& systemEvents,
                QWidget* parent = nullptr);
    // For tests: a session made by the caller, already loaded.
    explicit ContentView(std::unique_ptr<MainSession> session, QWidget* parent = nullptr);
    ~ContentView() override;

    MainSession& session() { return *m_session; }
    VLAppHeaderLayout* header() const { return m_header; }
    MainModeNavigation* navigation() const { return m_navigation; }
    QStackedWidget* workspace() const { return m_workspace; }
    WorkspaceStatusBar* statusBar() const { return m_statusBar; }

    // The shut-down work of the window; runs once, also when the view is destroyed first.
    void handleDisappearance();

    static constexpr int kMinimumWidth = 960;
    static constexpr int kMinimumHeight = 700;

protected:
    void showEvent(QShowEvent* event) override;
    // Tab goes in reading order: the header, the mode's screen from the top down and from the
    // left, the status bar, and round to the header (Qt's own chain would follow the order the
    // parts were made in, and a part made again would go to its end).
    bool focusNextPrevChild(bool next) override;

private:
    void build();
    // Shows the current mode's screen, made the first time.
    void showMode();
    QWidget* buildScreen(MainMode mode);
    // The editing tools mode's palette.
    QWidget* buildEditingTools();
    // The sheets the editing tools and the AI cards open.
    void buildEditingToolPresentations();
    // The worship-materials mode.
    QWidget* buildSermonMaterials();
    // The templates mode's library screen.
    QWidget* buildTemplates();
    // The rule-book reader's mode, with its pack import bar.
    QWidget* buildDoctrineDiscipline();

    std::unique_ptr<MainSession> m_session;
    VLAppHeaderLayout* m_header = nullptr;
    MainModeNavigation* m_navigation = nullptr;
    QStackedWidget* m_workspace = nullptr;
    // The modes whose screens are made, by mode.
    std::array<bool, mainMode::allCases.size()> m_built{};
    WorkspaceStatusBar* m_statusBar = nullptr;
    EditingToolPresentations* m_toolPresentations = nullptr;
    TemplatePresentations* m_templatePresentations = nullptr;
    // The onboarding and settings sheets and the tool-layout reset question.
    SettingsPresentations* m_settingsPresentations = nullptr;
};

}  // namespace vm
