#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/desktop/SystemSettingsOpener.h"
#include "platform/styledtext/AttributedString.h"

class QAction;
class QCheckBox;
class QPlainTextEdit;
class QLabel;
class QSyntaxHighlighter;

namespace vm {

class PictureObject;

class SimulatedDesktop;
class SimulatedPages;

// A real editor window over the simulated word processor, so a person can type, select
// and watch the transport work. Focus changes of this window make the stand-in the
// frontmost application of the simulated desktop; activation requests raise the window.
//
// The editor shows the document's own text: every code unit at one editor position, except
// that a line break ("\n", "\r", "\r\n" or U+2029) is one paragraph break there. Positions
// go through that map both ways, and the person's edits reach the document as the smallest
// replacement, so untouched text keeps its formatting and its exact characters.
//
// The document's look (fonts, sizes, weight, italics, colours, underline, strike-through) is
// drawn over the editor's plain text as display formats of its paragraphs, so it never enters
// the editor's own text or positions.
//
// Undo and redo (Ctrl+Z, Ctrl+Shift+Z and the editor's menu) go to the document's own history,
// which holds the pastes that come through the pasteboard as well as the person's typing; the
// editor keeps none of its own.
//
// The person's paste (Ctrl+V, the menu) reads the pasteboard as the transport does, without
// holding the window, and pastes as the word processor does: rich text with its look, plain text,
// or a picture, which shows where it stands. When the pasteboard cannot be read, nothing is
// pasted and the status line under the editor says so.
class SimulatedPagesWindow : public QWidget {
    Q_OBJECT
public:
    SimulatedPagesWindow(SimulatedPages& pages, SimulatedDesktop& desktop, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return m_editor; }
    QAction* undoAction() const { return m_undo; }
    QAction* redoAction() const { return m_redo; }
    // The stand-in for the system's 손쉬운 사용 list: one switch that grants or withdraws the
    // simulated desktop's Accessibility trust. Hidden until the program asks to open that list.
    QCheckBox* accessibilitySwitch() const { return m_accessibility; }
    // The line under the editor that says why a paste did not happen; hidden when it has nothing to say.
    QLabel* statusLine() const { return m_status; }
    // How long a paste waits for the clipboard before the status line says it is reading it.
    static constexpr double kPasteWaitNoticeSeconds = 0.5;
    // Shows the switch, with the desktop's current trust, and brings the window forward.
    void showAccessibilitySettings();

protected:
    bool event(QEvent* event) override;

private:
    friend class DocumentLook;
    void showModel();
    void showText();
    void takeEdits();
    void takeSelection();
    void paste();
    void say(const QString& line);
    qint64 documentOffset(int editorPosition) const;
    int editorPosition(qint64 documentOffset) const;
    // Draws the paragraphs again whose look differs between the document last shown and now.
    void showLookChanges(const AttributedString& before);

    SimulatedPages& m_pages;
    SimulatedDesktop& m_desktop;
    QPlainTextEdit* m_editor;
    QLabel* m_title;
    QLabel* m_status;
    PictureObject* m_pictures;
    quint64 m_pastesAsked = 0;
    quint64 m_pastesAnswered = 0;
    QCheckBox* m_accessibility;
    QAction* m_undo;
    QAction* m_redo;
    bool m_updating = false;
    bool m_editPending = false;  // the editor changed and the document has not taken it yet
    QString m_shown;             // the editor's text as the document last gave it
    QList<qint64> m_offsets;     // the document offset of every editor position, and of the end
    AttributedString m_content;  // the document as the editor last showed it
    QSyntaxHighlighter* m_look = nullptr;
};

// The system settings of the simulated desktop: the accessibility list is the stand-in window's
// switch. Without that window there is nothing to open, and the answer is false.
class SimulatedSystemSettings final : public SystemSettingsOpener {
public:
    void setWindow(SimulatedPagesWindow* window) { m_window = window; }
    bool open(const QUrl& pane) override;

private:
    QPointer<SimulatedPagesWindow> m_window;
};

}  // namespace vm
