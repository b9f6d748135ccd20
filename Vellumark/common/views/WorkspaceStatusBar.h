#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace vm {

class BusyFlags;
class StatusLine;
class SymbolView;

// The program's version badge: "v" and the application version ("1.0" when it has none).
class TestBuildBadge : public QLabel {
    Q_OBJECT
public:
    explicit TestBuildBadge(QWidget* parent = nullptr);

    static QString versionText();

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The notice card the settings sheet lists last.
class TestBuildNoticeView : public QWidget {
    Q_OBJECT
public:
    explicit TestBuildNoticeView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The bottom row of the window: the activity mark, the status message, the permission button,
// the version badge and the settings button. It redraws on every change of its inputs.
//
// A failure stays readable until the person acts again (a key or a button pressed in this
// window while no sheet or alert is open over it): a progress line that comes before then,
// from work started earlier, shows with the failure under it instead of taking its place. A
// failure whose cause has ended (`StatusLine::endFailure`) is no longer kept under it.
class WorkspaceStatusBar : public QWidget {
    Q_OBJECT
public:
    WorkspaceStatusBar(StatusLine& status, BusyFlags& busy, QWidget* parent = nullptr);

    void setAccessibilityTrusted(bool trusted);
    // Both buttons open the settings sheet.
    void setOpenSettings(std::function<void()> open) { m_openSettings = std::move(open); }

    // What the activity mark shows now: "busy", or the symbol's name.
    QString activityMark() const;
    QLabel* statusText() const { return m_text; }
    QPushButton* permissionButton() const { return m_permission; }
    QPushButton* settingsButton() const { return m_settings; }
    // The message as shown: the status, or a progress line over the failure it came after.
    const QString& shownText() const { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followStatus();
    void refresh();
    bool showsFailure() const { return m_shown.contains(QStringLiteral("❌")); }

    StatusLine& m_status;
    BusyFlags& m_busy;
    bool m_trusted = false;
    std::function<void()> m_openSettings;
    QWidget* m_busyMark;
    SymbolView* m_failureMark;
    SymbolView* m_infoMark;
    QLabel* m_text;
    QPushButton* m_permission;
    QPushButton* m_settings;
    QString m_shown;
    QString m_heldFailure;  // the last failure, while the person has not acted since
};

}  // namespace vm
