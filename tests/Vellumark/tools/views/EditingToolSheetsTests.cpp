/*
 * Checks the sheets and prompts for local tools and folders, first as bare views with counting
 * callbacks, then through EditingToolPresentations, which keeps a dialog open while its field in
 * the state is set. The presentation tests set a field, take the dialog from dialog(field), press
 * a button or key, and then compare the recorded calls, the field and whether dialog(field) has
 * become null. Opening and closing take effect at once, so no queue is run in between.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "Vellumark/tools/views/EditingToolPresentations.h"
#include "Vellumark/tools/views/LocalToolSheets.h"
#include "platform/core/MainQueue.h"
#include "platform/desktop/Pasteboard.h"
#include "tests/support/OnScreen.h"
#include "tests/support/QtPrinters.h"

namespace vm {
namespace {

// Reports a missing button by its name. The check is EXPECT because gtest's fatal assertions
// cannot be used in a function that returns a value.
QPushButton* button(QWidget* root, const QString& name) {
    auto* found = root->findChild<QPushButton*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

TEST(LocalToolReportViewTest, CopiesTheBodyAloneAndCloses) {
    ManualMainQueue queue;
    InMemoryPasteboard pasteboard(queue);
    // Older content is put there first, so the single item found later shows that copying replaced
    // it and did not add to it.
    pasteboard.setStringFromElsewhere(QStringLiteral("earlier"));
    int closes = 0;
    LocalToolReportView view(QStringLiteral("설교 시간"), QStringLiteral("약 12분\n1,800자"), pasteboard,
                             [&closes] { ++closes; });
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("설교 시간"));
    button(&view, QStringLiteral("copyReportButton"))->click();
    ASSERT_EQ(pasteboard.items().size(), 1);
    // Only the body is copied; the title "설교 시간" is left out.
    EXPECT_EQ(pasteboard.string(), QStringLiteral("약 12분\n1,800자"));
    // Copying must leave the report open, so the close callback has not run yet.
    EXPECT_EQ(closes, 0);
    button(&view, QStringLiteral("closeReportButton"))->click();
    EXPECT_EQ(closes, 1);
}

TEST(LocalToolEditorViewTest, FieldsFollowTheStateBothWays) {
    EditingToolsState state(nullptr);
    // Set before the view is built, to show that it starts from the state's current values.
    state.setEditingLocalToolName(QStringLiteral("내 이름"));
    state.setEditingLocalToolDescription(QStringLiteral("내 설명"));
    int saves = 0, cancels = 0;
    LocalToolEditorView view(
        LocalEditingTool::collapseSpaces, state, [&saves] { ++saves; }, [&cancels] { ++cancels; });
    EXPECT_EQ(view.nameField()->text(), QStringLiteral("내 이름"));
    EXPECT_EQ(view.nameField()->placeholderText(), QStringLiteral("도구 이름"));
    EXPECT_EQ(view.descriptionEditor()->toPlainText(), QStringLiteral("내 설명"));

    // The trailing space has to arrive in the state as typed; trimming it here would get in the
    // way of someone about to type the next word.
    view.nameField()->setText(QStringLiteral("새 이름 "));
    EXPECT_EQ(state.editingLocalToolName(), QStringLiteral("새 이름 "));
    view.descriptionEditor()->setPlainText(QStringLiteral("줄\n바꿈"));
    EXPECT_EQ(state.editingLocalToolDescription(), QStringLiteral("줄\n바꿈"));

    // Restoring puts the tool's built-in title and description into the fields and the state, but
    // it neither saves nor closes.
    button(&view, QStringLiteral("restoreToolTextsButton"))->click();
    EXPECT_EQ(view.nameField()->text(), title(LocalEditingTool::collapseSpaces));
    EXPECT_EQ(state.editingLocalToolDescription(), detail(LocalEditingTool::collapseSpaces));
    EXPECT_EQ(view.descriptionEditor()->toPlainText(), detail(LocalEditingTool::collapseSpaces));
    // Neither count can be negative, so a sum of 0 means that neither callback ran.
    EXPECT_EQ(saves + cancels, 0);

    // Both buttons can be pressed in turn because these callbacks only count, and nothing takes
    // the view away after the first.
    button(&view, QStringLiteral("saveToolEditButton"))->click();
    button(&view, QStringLiteral("cancelToolEditButton"))->click();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(cancels, 1);
}

// The presentation layer over a state, with actions that record their calls.
struct PresentationFixture {
    PresentationFixture() {
        EditingToolPresentations::Actions actions;
        // A successful save clears the field, and that is what closes the editor; a failed one
        // leaves the field set. saveSucceeds is read at each call, so a test can change it while
        // the dialog is open.
        actions.saveLocalToolEdits = [this](LocalEditingTool tool) {
            saved.append(tool);
            if (saveSucceeds) state.setEditingLocalTool(std::nullopt);
        };
        // Records the name as the state holds it at the moment of the call, so a name cleared too
        // early would show up as an empty entry.
        actions.createEditingToolFolder = [this] { created.append(state.newToolFolderName()); };
        actions.renameEditingToolFolder = [this] { renamed.append(state.editingToolFolderName()); };
        presentations =
            std::make_unique<EditingToolPresentations>(coordinator, state, pasteboard, &host, actions);
    }

    // The host, state, coordinator and pasteboard are declared before presentations, so they are
    // still there when it is destroyed.
    QWidget host;
    EditingToolsState state{nullptr};
    PresentationCoordinator coordinator;
    ManualMainQueue queue;
    InMemoryPasteboard pasteboard{queue};
    std::unique_ptr<EditingToolPresentations> presentations;
    QList<LocalEditingTool> saved;
    QStringList created;
    QStringList renamed;
    bool saveSucceeds = true;
};

TEST(EditingToolPresentationsTest, FolderAlertsRunTheirActionThenClose) {
    PresentationFixture f;
    f.state.setNewToolFolderName(QString());
    // This flag opens the prompt; the name set before it is what the field starts with.
    f.state.setShowNewToolFolder(true);
    QDialog* alert = f.presentations->dialog(EditingToolPresentations::kNewFolder);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("새 도구 폴더"));
    auto* field = alert->findChild<QLineEdit*>(QStringLiteral("alertNameField"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("폴더 이름"));
    // The text goes straight into the state, which matters because the create action takes the
    // name from there and not from the dialog.
    field->setText(QStringLiteral("주일 설교"));
    EXPECT_EQ(f.state.newToolFolderName(), QStringLiteral("주일 설교"));
    EXPECT_EQ(button(alert, QStringLiteral("confirmButton"))->text(), QStringLiteral("만들기"));
    button(alert, QStringLiteral("confirmButton"))->click();
    EXPECT_EQ(f.created, QStringList{QStringLiteral("주일 설교")});
    EXPECT_FALSE(f.state.showNewToolFolder());
    // Closing resets only the flag. The name stays, so the next opening has to set its own, as
    // this test did at the start.
    EXPECT_EQ(f.state.newToolFolderName(), QStringLiteral("주일 설교"));
    EXPECT_EQ(f.presentations->dialog(EditingToolPresentations::kNewFolder), nullptr);

    const QUuid folder = QUuid::createUuid();
    f.state.setEditingToolFolderName(QStringLiteral("옛 이름"));
    // Setting the ID opens the prompt, so the old name has to be in the state beforehand to appear
    // in the field.
    f.state.setEditingToolFolderID(folder);
    QDialog* rename = f.presentations->dialog(EditingToolPresentations::kRenameFolder);
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->windowTitle(), QStringLiteral("도구 폴더 이름 변경"));
    EXPECT_EQ(rename->findChild<QLineEdit*>(QStringLiteral("alertNameField"))->text(),
              QStringLiteral("옛 이름"));
    // Cancelling clears the ID without calling the rename action, and leaves the name as it was.
    button(rename, QStringLiteral("cancelButton"))->click();
    EXPECT_EQ(f.state.editingToolFolderID(), std::nullopt);
    EXPECT_EQ(f.state.editingToolFolderName(), QStringLiteral("옛 이름"));
    EXPECT_TRUE(f.renamed.isEmpty());

    // The name survived the cancel, so setting the ID alone brings the prompt back with "옛 이름"
    // ready to confirm.
    f.state.setEditingToolFolderID(folder);
    button(f.presentations->dialog(EditingToolPresentations::kRenameFolder), QStringLiteral("confirmButton"))
        ->click();
    EXPECT_EQ(f.renamed, QStringList{QStringLiteral("옛 이름")});
    EXPECT_EQ(f.state.editingToolFolderID(), std::nullopt);

    // Escape asks the coordinator, which clears the field.
    f.state.setShowNewToolFolder(true);
    // reject() is what QDialog calls when Escape is pressed.
    f.presentations->dialog(EditingToolPresentations::kNewFolder)->reject();
    EXPECT_FALSE(f.state.showNewToolFolder());
}

TEST(EditingToolPresentationsTest, ReportSheetIsRebuiltForANewReport) {
    PresentationFixture f;
    // Each report gets a new ID, so the second one differs from the first in identity as well as
    // in text.
    f.state.setLocalToolReport(
        LocalToolReport{QUuid::createUuid(), QStringLiteral("첫 보고"), QStringLiteral("본문")});
    QDialog* first = f.presentations->dialog(EditingToolPresentations::kReport);
    ASSERT_NE(first, nullptr);
    EXPECT_GE(first->minimumWidth(), 560);
    EXPECT_GE(first->minimumHeight(), 360);
    f.state.setLocalToolReport(
        LocalToolReport{QUuid::createUuid(), QStringLiteral("둘째 보고"), QStringLiteral("다른 본문")});
    // The dialog is fetched again, and first is not used from here on, because the rebuild may
    // have destroyed it.
    QDialog* second = f.presentations->dialog(EditingToolPresentations::kReport);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->findChild<QLabel*>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("둘째 보고"));
    button(second, QStringLiteral("copyReportButton"))->click();
    // Shows that the copy button belongs to the new report too, and not only the title.
    EXPECT_EQ(f.pasteboard.string(), QStringLiteral("다른 본문"));
    // Copying leaves the report in the state; only the close button below clears it.
    EXPECT_NE(f.state.localToolReport(), std::nullopt);
    button(second, QStringLiteral("closeReportButton"))->click();
    EXPECT_EQ(f.state.localToolReport(), std::nullopt);
    EXPECT_EQ(f.presentations->dialog(EditingToolPresentations::kReport), nullptr);
}

// The save button does not close the editor by itself. The dialog goes when the action clears
// editingLocalTool, so a failed save leaves it on screen with the person's text.
TEST(EditingToolPresentationsTest, EditorStaysOpenWhenSavingFails) {
    PresentationFixture f;
    f.state.setEditingLocalTool(LocalEditingTool::trimLines);
    QDialog* editor = f.presentations->dialog(EditingToolPresentations::kEditor);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->width(), 520);

    f.saveSucceeds = false;
    button(editor, QStringLiteral("saveToolEditButton"))->click();
    EXPECT_EQ(f.saved, QList<LocalEditingTool>{LocalEditingTool::trimLines});
    // The same dialog object, so it was not closed and opened again in between.
    EXPECT_EQ(f.presentations->dialog(EditingToolPresentations::kEditor), editor);

    f.saveSucceeds = true;
    button(editor, QStringLiteral("saveToolEditButton"))->click();
    EXPECT_EQ(f.presentations->dialog(EditingToolPresentations::kEditor), nullptr);

    f.state.setEditingLocalTool(LocalEditingTool::trimLines);
    button(f.presentations->dialog(EditingToolPresentations::kEditor), QStringLiteral("cancelToolEditButton"))
        ->click();
    EXPECT_EQ(f.state.editingLocalTool(), std::nullopt);
    // Two entries: the failed save and the successful one. Cancelling added none.
    EXPECT_EQ(f.saved.size(), 2);
}

// Return does each dialog's primary action and Escape cancels: Return in a folder prompt makes or
// renames the folder, Return closes the report, and the tool editor, whose buttons have no keys,
// ignores Return in its name field. The dialogs are shown, as a person meets them.
TEST(EditingToolPresentationsTest, ReturnConfirmsAndEscapeCancelsEveryDialog) {
    // Each row gives the field that opens a dialog, the key to press, how often each action should
    // run and whether the dialog should go. Key_Enter, the key on the number pad, appears once so
    // that both confirming keys are covered.
    const struct {
        const char* field;
        int key;
        int created, renamed, saved;
        bool closes;
    } cases[] = {
        {"showNewToolFolder", Qt::Key_Return, 1, 0, 0, true},
        {"showNewToolFolder", Qt::Key_Escape, 0, 0, 0, true},
        {"editingToolFolderID", Qt::Key_Enter, 0, 1, 0, true},
        {"editingToolFolderID", Qt::Key_Escape, 0, 0, 0, true},
        {"localToolReport", Qt::Key_Return, 0, 0, 0, true},
        {"localToolReport", Qt::Key_Escape, 0, 0, 0, true},
        {"editingLocalTool", Qt::Key_Return, 0, 0, 0, false},
        {"editingLocalTool", Qt::Key_Escape, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        // A new fixture for each row keeps the recorded calls at zero before the key is pressed.
        PresentationFixture f;
        test::showOnScreen(f.host);
        const QString field = QString::fromLatin1(c.field);
        // Names and report contents are set before or together with the value that opens the
        // dialog. A field that matches none of the three constants opens the tool editor.
        if (field == EditingToolPresentations::kNewFolder) {
            f.state.setNewToolFolderName(QStringLiteral("My tools"));
            f.state.setShowNewToolFolder(true);
        } else if (field == EditingToolPresentations::kRenameFolder) {
            f.state.setEditingToolFolderName(QStringLiteral("새 이름"));
            f.state.setEditingToolFolderID(QUuid::createUuid());
        } else if (field == EditingToolPresentations::kReport) {
            f.state.setLocalToolReport(LocalToolReport{QUuid::createUuid(), QStringLiteral("보고"), QStringLiteral("본문")});
        } else {
            f.state.setEditingLocalTool(LocalEditingTool::trimLines);
        }
        QDialog* dialog = f.presentations->dialog(field);
        ASSERT_NE(dialog, nullptr) << c.field;
        // The key goes to the text field, where a person's typing would land, and to the dialog
        // itself when it has no such field. This is how Return in the editor's name field is shown
        // to do nothing.
        QWidget* target = dialog->findChild<QLineEdit*>();
        if (!target) target = dialog;
        target->setFocus();
        QTest::keyClick(target, Qt::Key(c.key));
        // For Return in the new folder prompt the counts must be 1, 0 and 0, so a key that also
        // set off another action would fail here.
        EXPECT_EQ(f.created.size(), c.created) << c.field << " " << c.key;
        EXPECT_EQ(f.renamed.size(), c.renamed) << c.field << " " << c.key;
        EXPECT_EQ(f.saved.size(), c.saved) << c.field << " " << c.key;
        // Asks the presentations again and leaves the earlier pointer alone, since the dialog may
        // be gone by now.
        EXPECT_EQ(f.presentations->dialog(field) == nullptr, c.closes) << c.field << " " << c.key;
    }
}

}  // namespace
}  // namespace vm
