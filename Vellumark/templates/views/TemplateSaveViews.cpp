/*
 * Starts the saving of a template and asks for its name. The button does not open a dialog itself:
 * it empties the name in the state and raises showNewTemplate, sometimes after selecting a folder.
 * The sheet then keeps its text field and the state's newTemplateName equal in both directions,
 * and leaves saving and cancelling to the callbacks it was given.
 */
#include "Vellumark/templates/views/TemplateSaveViews.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/templates/TemplateLibraryController.h"
#include "Vellumark/templates/TemplateLibraryRules.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "Vellumark/templates/views/TemplateViewParts.h"

namespace vm {

using namespace viewParts;

// The state is read once, while the button is built, and no change is followed. After a change of
// the issue, the folders, the scope or the current folder, a new button has to be made.
QPushButton* saveTemplateButton(TemplateLibraryState& state, TemplateLibraryController& controller) {
    QPushButton* button = prominentButton(QStringLiteral("선택 영역 저장"), QStringLiteral("saveTemplateButton"));
    button->setIcon(symbolIcon(QStringLiteral("plus.rectangle.on.folder"), Qt::white));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setEnabled(!state.libraryIssue() && !state.folders().isEmpty());
    TemplateLibraryState* fields = &state;
    // The name is emptied before the flag is raised, because the sheet fills its field from the
    // state when it is built.
    const auto openSheet = [fields] {
        fields->setNewTemplateName(QString());
        fields->setShowNewTemplate(true);
    };
    // Both conditions are needed. In the folder scope without a current folder there is no target,
    // and in another scope a current folder is not what the screen shows; either case leads to the
    // menu.
    const bool direct = state.templateLibraryScope() == TemplateLibraryScope::folder &&
                        TemplateLibraryRules::currentFolderIndex(state).has_value();
    if (direct) {
        QObject::connect(button, &QPushButton::clicked, button, openSheet);
        return button;
    }
    button->setToolTip(QStringLiteral("저장할 폴더를 선택하세요"));
    // The button is made the menu's parent because setMenu() does not take ownership.
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("saveTemplateFolderMenu"));
    for (const TemplateFolder& folder : state.folders()) {
        QAction* item = menu->addAction(folder.name);
        // The id is stored on the action and also copied into the closure, since the loop's
        // reference to the folder does not last until the click.
        item->setData(folder.id);
        // The screen behind the sheet then shows the folder the template goes to.
        QObject::connect(item, &QAction::triggered, button, [&controller, openSheet, id = folder.id] {
            controller.selectFolder(id);
            openSheet();
        });
    }
    // With a menu set, pressing the button opens it, so openSheet is connected only to the items.
    button->setMenu(menu);
    return button;
}

// Both callbacks must hold a function, as calling an empty std::function throws. The state must
// outlive the sheet.
TemplateSaveSheet::TemplateSaveSheet(TemplateLibraryState& state, std::function<void()> save,
                                     std::function<void()> cancel, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("templateSaveSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);
    column->addWidget(templateViews::symbolLabel(QStringLiteral("doc.badge.plus"), QStringLiteral("새 템플릿 저장"),
                                                 textStyleFont(TextStyle::title2, QFont::Bold)),
                      0, Qt::AlignLeft);
    m_name = new QLineEdit(state.newTemplateName());
    m_name->setObjectName(QStringLiteral("templateNameField"));
    m_name->setPlaceholderText(QStringLiteral("템플릿 이름"));
    m_name->setAccessibleName(QStringLiteral("템플릿 이름"));
    column->addWidget(m_name);
    column->addWidget(label(QStringLiteral("Pages에서 저장할 템플릿 부분을 드래그하여 저장할 수 있습니다."),
                            textStyleFont(TextStyle::caption), secondaryTint(), true));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = plainButton(QStringLiteral("취소"), QStringLiteral("cancelButton"));
    buttons->addWidget(m_cancel);
    m_save = prominentButton(QStringLiteral("저장"), QStringLiteral("saveButton"));
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // Spaces alone do not count as a name: "  " leaves the button disabled, " A " enables it.
    // Trimming serves only this test; the state keeps the text as typed.
    const auto offerSave = [this] { m_save->setEnabled(!m_state.newTemplateName().trimmed().isEmpty()); };
    offerSave();
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) { m_state.setNewTemplateName(text); });
    connect(&state, &StateSlice::changed, this, [this, offerSave](const QString& field) {
        if (field != QLatin1String("newTemplateName")) return;
        // Setting even the same text would move the cursor to the end and drop the undo history.
        // When the change came from typing, both texts are already equal and the field is left
        // alone.
        if (m_name->text() != m_state.newTemplateName()) m_name->setText(m_state.newTemplateName());
        offerSave();
    });
    connect(m_cancel, &QPushButton::clicked, this, [cancel = std::move(cancel)] { cancel(); });
    connect(m_save, &QPushButton::clicked, this, [this, save = std::move(save)] {
        // The button's enabled state carries the rule about blank names, so save is not called
        // while it is off.
        if (m_save->isEnabled()) save();
    });
}

}  // namespace vm
