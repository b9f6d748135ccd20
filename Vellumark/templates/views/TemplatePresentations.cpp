#include "Vellumark/templates/views/TemplatePresentations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Vellumark/common/views/PresentedDialogs.h"
#include "Vellumark/common/views/VellumarkDesign.h"
#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/templates/TemplateLibraryController.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "Vellumark/templates/views/TemplateImportPreviewView.h"
#include "Vellumark/templates/views/TemplateSaveViews.h"
#include "platform/core/Encoding.h"

namespace vm {

using namespace viewParts;

namespace {

// A sheet drawn on the window's canvas.
void useCanvas(QDialog* dialog) {
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, VellumarkDesign::canvas(palette));
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
}

QVBoxLayout* bareColumn(QDialog* dialog) {
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    return column;
}

}  // namespace

TemplatePresentations::TemplatePresentations(PresentationCoordinator& coordinator, TemplateLibraryState& state,
                                             TemplateLibraryController& controller, QWidget* host)
    : QObject(host),
      m_coordinator(coordinator),
      m_state(state),
      m_controller(controller),
      m_dialogs(new PresentedDialogs(coordinator, host, this)) {
    TemplateLibraryState* s = &state;
    TemplateLibraryController* c = &controller;
    const auto shownWhile = [s](bool (*presented)(const TemplateLibraryState&)) {
        return [s, presented]() -> std::optional<QString> {
            if (!presented(*s)) return std::nullopt;
            return QStringLiteral("shown");
        };
    };

    // The preview's own close asks what "취소" asks: nothing clears the pending import alone.
    m_dialogs->bind(
        state, kImportPreview,
        [s]() -> std::optional<QString> {
            if (!s->pendingTemplateImport()) return std::nullopt;
            return uuidString(s->pendingTemplateImport()->id);
        },
        [this] { return buildImportPreview(); }, [c] { c->cancelPendingTemplateImport(); });
    m_dialogs->bind(
        state, kNewFolder, shownWhile([](const TemplateLibraryState& st) { return st.showNewFolder(); }),
        [this, c] {
            return buildAlert({kNewFolder, QStringLiteral("새 폴더 만들기"), QStringLiteral("폴더 이름"), {},
                               QStringLiteral("만들기")},
                              &TemplateLibraryState::newFolderName, &TemplateLibraryState::setNewFolderName,
                              [c] { c->createFolder(); });
        },
        [s] { s->setShowNewFolder(false); });
    m_dialogs->bind(
        state, kSaveSheet, shownWhile([](const TemplateLibraryState& st) { return st.showNewTemplate(); }),
        [this] { return buildSaveSheet(); }, [s] { s->setShowNewTemplate(false); });
    m_dialogs->bind(
        state, kRenameFolder,
        [s]() -> std::optional<QString> {
            if (!s->editingFolder()) return std::nullopt;
            return uuidString(s->editingFolder()->id);
        },
        [this, c] {
            return buildAlert({kRenameFolder, QStringLiteral("폴더 이름 변경"), QStringLiteral("폴더 이름"), {},
                               QStringLiteral("변경")},
                              &TemplateLibraryState::editingFolderName, &TemplateLibraryState::setEditingFolderName,
                              [c] { c->renameFolder(); });
        },
        [s] { s->setEditingFolder(std::nullopt); });
    m_dialogs->bind(
        state, kDeleteFolder,
        [s]() -> std::optional<QString> {
            if (!s->deletingFolder()) return std::nullopt;
            return uuidString(s->deletingFolder()->id);
        },
        [this, c] {
            return buildAlert({kDeleteFolder, QStringLiteral("폴더 삭제"), {},
                               QStringLiteral("폴더 안의 템플릿도 함께 삭제됩니다."), QStringLiteral("삭제"), true},
                              nullptr, nullptr, [c] { c->deleteFolder(); });
        },
        [s] { s->setDeletingFolder(std::nullopt); });
    m_dialogs->bind(
        state, kRenameTemplate,
        [s]() -> std::optional<QString> {
            if (!s->editingTemplate()) return std::nullopt;
            return uuidString(s->editingTemplate()->id);
        },
        [this, c] {
            return buildAlert({kRenameTemplate, QStringLiteral("템플릿 이름 변경"), QStringLiteral("템플릿 이름"), {},
                               QStringLiteral("변경")},
                              &TemplateLibraryState::editingTemplateName,
                              &TemplateLibraryState::setEditingTemplateName, [c] { c->renameTemplate(); });
        },
        [s] { s->setEditingTemplate(std::nullopt); });
    m_dialogs->bind(
        state, kDeleteTemplate,
        [s]() -> std::optional<QString> {
            if (!s->deletingTemplate()) return std::nullopt;
            return uuidString(s->deletingTemplate()->id);
        },
        [this, c] {
            return buildAlert({kDeleteTemplate, QStringLiteral("템플릿 삭제"), {}, {}, QStringLiteral("삭제"), true},
                              nullptr, nullptr, [c] { c->deleteTemplate(); });
        },
        [s] { s->setDeletingTemplate(std::nullopt); });
}

QDialog* TemplatePresentations::dialog(const QString& field) const {
    return m_dialogs->dialog(field);
}

QDialog* TemplatePresentations::buildImportPreview() {
    PresentedDialog* dialog = m_dialogs->makeDialog(kImportPreview, QStringLiteral("가져오기 미리보기"));
    useCanvas(dialog);
    auto* preview = new TemplateImportPreviewView(m_state, m_controller);
    bareColumn(dialog)->addWidget(preview);
    // Return confirms only while confirming is offered: a disabled default button does nothing.
    preview->confirmButton()->setDefault(true);
    return dialog;
}

QDialog* TemplatePresentations::buildSaveSheet() {
    PresentedDialog* dialog = m_dialogs->makeDialog(kSaveSheet, QStringLiteral("새 템플릿 저장"));
    useCanvas(dialog);
    TemplateLibraryState* s = &m_state;
    TemplateLibraryController* c = &m_controller;
    PresentationCoordinator* coordinator = &m_coordinator;
    // The sheet closes as soon as the capture starts; the capture reports in the status line.
    auto* sheet = new TemplateSaveSheet(
        m_state,
        [coordinator, s, c] {
            coordinator->runAction(kSaveSheet, [s, c] { c->saveTemplate(s->newTemplateName()); });
        },
        [coordinator] { coordinator->runAction(kSaveSheet, {}); });
    sheet->setFixedWidth(510);
    bareColumn(dialog)->addWidget(sheet);
    sheet->saveButton()->setDefault(true);
    return dialog;
}

QDialog* TemplatePresentations::buildAlert(const AlertSpec& spec, const QString& (TemplateLibraryState::*read)() const,
                                           void (TemplateLibraryState::*write)(const QString&),
                                           std::function<void()> action) {
    PresentedDialog* dialog = m_dialogs->makeDialog(spec.field, spec.title);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    QLabel* heading = label(spec.title, textStyleFont(TextStyle::headline));
    heading->setObjectName(QStringLiteral("alertTitle"));
    column->addWidget(heading);
    if (!spec.message.isEmpty()) {
        QLabel* message = label(spec.message, textStyleFont(TextStyle::callout), {}, true);
        message->setObjectName(QStringLiteral("alertMessage"));
        column->addWidget(message);
    }
    if (read && write) {
        auto* name = new QLineEdit((m_state.*read)());
        name->setObjectName(QStringLiteral("alertNameField"));
        name->setPlaceholderText(spec.nameField);
        name->setAccessibleName(spec.nameField);
        name->setMinimumWidth(260);
        column->addWidget(name);
        TemplateLibraryState* s = &m_state;
        connect(name, &QLineEdit::textChanged, dialog, [s, write](const QString& text) { (s->*write)(text); });
        connect(s, &StateSlice::changed, name, [s, name, read](const QString&) {
            if (name->text() != (s->*read)()) name->setText((s->*read)());
        });
    }
    // The alert's buttons answer no key: Escape closes it as "취소" does.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = plainButton(QStringLiteral("취소"), QStringLiteral("cancelButton"));
    buttons->addWidget(cancel);
    QPushButton* confirm = plainButton(spec.confirm, QStringLiteral("confirmButton"));
    if (spec.destructive) {
        QPalette palette = confirm->palette();
        palette.setColor(QPalette::ButtonText, standardColors::red(palette));
        confirm->setPalette(palette);
    }
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    PresentationCoordinator* coordinator = &m_coordinator;
    connect(cancel, &QPushButton::clicked, dialog, [coordinator, field = spec.field] { coordinator->runAction(field, {}); });
    connect(confirm, &QPushButton::clicked, dialog, [coordinator, field = spec.field, action = std::move(action)] {
        coordinator->runAction(field, action);
    });
    return dialog;
}

}  // namespace vm
