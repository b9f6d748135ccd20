#pragma once

#include <QPointer>
#include <QWidget>

class QPlainTextEdit;
class QLabel;

namespace vm {

class SimulatedDesktop;
class SimulatedPages;

// A real editor window over the simulated word processor, so a person can type, select
// and watch the transport work. Focus changes of this window make the stand-in the
// frontmost application of the simulated desktop; activation requests raise the window.
class SimulatedPagesWindow : public QWidget {
    Q_OBJECT
public:
    SimulatedPagesWindow(SimulatedPages& pages, SimulatedDesktop& desktop, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return m_editor; }

protected:
    bool event(QEvent* event) override;

private:
    void showModel();
    void takeEdits();
    void takeSelection();

    SimulatedPages& m_pages;
    SimulatedDesktop& m_desktop;
    QPlainTextEdit* m_editor;
    QLabel* m_title;
    bool m_updating = false;
};

}  // namespace vm
