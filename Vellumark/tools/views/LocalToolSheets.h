#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "Vellumark/tools/EditingToolsState.h"

namespace vm {

class Pasteboard;

// The report sheet's content: the title, the body as selectable text, "결과 복사" and "닫기".
class LocalToolReportView : public QWidget {
    Q_OBJECT
public:
    LocalToolReportView(const QString& title, const QString& body, Pasteboard& pasteboard,
                        std::function<void()> close, QWidget* parent = nullptr);

    // Puts the body alone, as plain text, on the emptied pasteboard.
    void copyResult();

private:
    QString m_body;
    Pasteboard& m_pasteboard;
};

// The local tool editor's content: the name field and the description editor, bound to the
// main view's two fields, with restore, cancel and save.
class LocalToolEditorView : public QWidget {
    Q_OBJECT
public:
    LocalToolEditorView(LocalEditingTool tool, EditingToolsState& state, std::function<void()> save,
                        std::function<void()> cancel, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QPlainTextEdit* descriptionEditor() const { return m_description; }

private:
    void showState(const QString& field);

    LocalEditingTool m_tool;
    EditingToolsState& m_state;
    QLineEdit* m_name;
    QPlainTextEdit* m_description;
};

}  // namespace vm
