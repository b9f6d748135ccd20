#include "platform/simulated/SimulatedPagesWindow.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

#include "platform/simulated/SimulatedDesktop.h"
#include "platform/simulated/SimulatedPages.h"

namespace vm {

SimulatedPagesWindow::SimulatedPagesWindow(SimulatedPages& pages, SimulatedDesktop& desktop, QWidget* parent)
    : QWidget(parent), m_pages(pages), m_desktop(desktop) {
    setObjectName(QStringLiteral("simulatedPagesWindow"));
    setWindowTitle(QStringLiteral("Pages"));
    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("simulatedPagesTitle"));
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("simulatedPagesEditor"));
    layout->addWidget(m_title);
    layout->addWidget(m_editor);
    resize(640, 720);

    if (m_pages.windowCount() == 0) {
        m_pages.addWindow({QStringLiteral("설교 원고.pages"),
                           QStringLiteral("file:///Documents/설교 원고.pages"),
                           QString(),
                           {0, 0}});
    }
    connect(&m_pages, &SimulatedPages::documentChanged, this, &SimulatedPagesWindow::showModel);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &SimulatedPagesWindow::takeEdits);
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this, &SimulatedPagesWindow::takeSelection);
    connect(m_editor, &QPlainTextEdit::selectionChanged, this, &SimulatedPagesWindow::takeSelection);
    m_desktop.setActivationHandler(m_pages.processIdentifier(), [this] {
        show();
        raise();
        activateWindow();
    });
    showModel();
}

bool SimulatedPagesWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) m_desktop.setFrontmost(m_pages.processIdentifier());
    return QWidget::event(event);
}

void SimulatedPagesWindow::showModel() {
    if (m_updating) return;
    m_updating = true;
    m_title->setText(m_pages.window(m_pages.focusedWindow().value_or(0)).title);
    if (m_editor->toPlainText() != m_pages.text()) m_editor->setPlainText(m_pages.text());
    const TextRange sel = m_pages.selection();
    QTextCursor cursor = m_editor->textCursor();
    cursor.setPosition(int(sel.location));
    cursor.setPosition(int(sel.location + sel.length), QTextCursor::KeepAnchor);
    m_editor->setTextCursor(cursor);
    m_updating = false;
}

void SimulatedPagesWindow::takeEdits() {
    if (m_updating) return;
    m_updating = true;
    m_pages.setText(m_editor->toPlainText());
    m_updating = false;
    takeSelection();
}

void SimulatedPagesWindow::takeSelection() {
    if (m_updating) return;
    m_updating = true;
    const QTextCursor cursor = m_editor->textCursor();
    m_pages.setSelection({cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()});
    m_updating = false;
}

}  // namespace vm
