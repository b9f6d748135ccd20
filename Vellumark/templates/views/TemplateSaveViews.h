#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace vm {

class TemplateLibraryController;
class TemplateLibraryState;

// "선택 영역 저장" of the screen's header: with a folder on screen it opens the save sheet for
// it; otherwise it is a menu of the folders, and choosing one shows that folder and opens the
// sheet. Disabled while the library has an issue or holds no folder.
QPushButton* saveTemplateButton(TemplateLibraryState& state, TemplateLibraryController& controller);

// The save sheet's content: the name of the new template, "취소" and "저장". "저장" is offered
// only for a name that is not blank; the sheet's dialog makes it the default button.
class TemplateSaveSheet : public QWidget {
    Q_OBJECT
public:
    TemplateSaveSheet(TemplateLibraryState& state, std::function<void()> save, std::function<void()> cancel,
                      QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    TemplateLibraryState& m_state;
    QLineEdit* m_name = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace vm
