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

// The editor of a tool's own name and description: the name field and the description editor,
// bound to two fields of the main view, with restore, cancel and save. The local and the AI
// tool editors are this one with their own title and fields.
class ToolTextsEditorView : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString title;
        // The state fields the two texts are kept in, as the state's change signal names them.
        QString nameField;
        QString descriptionField;
        std::function<QString()> name;
        std::function<void(const QString&)> setName;
        std::function<QString()> description;
        std::function<void(const QString&)> setDescription;
    };

    ToolTextsEditorView(EditingToolsState& state, Fields fields, std::function<void()> restore,
                        std::function<void()> save, std::function<void()> cancel, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QPlainTextEdit* descriptionEditor() const { return m_description; }

private:
    void showState(const QString& field);

    Fields m_fields;
    QLineEdit* m_name;
    QPlainTextEdit* m_description;
};

// The local tool editor: "처음 이름·설명 복원" puts the catalogue's title and description back.
class LocalToolEditorView : public ToolTextsEditorView {
    Q_OBJECT
public:
    LocalToolEditorView(LocalEditingTool tool, EditingToolsState& state, std::function<void()> save,
                        std::function<void()> cancel, QWidget* parent = nullptr);
};

// The AI tool editor, its twin over the AI tool's fields.
class AIToolEditorView : public ToolTextsEditorView {
    Q_OBJECT
public:
    AIToolEditorView(EditingToolsState& state, std::function<void()> restore, std::function<void()> save,
                     std::function<void()> cancel, QWidget* parent = nullptr);
};

}  // namespace vm
