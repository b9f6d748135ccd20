/*
 * Drives the template dialogs through a TemplateScreen, using its state, controller, status line
 * and dialogs object together. A test sets a mark in the state or calls a controller method, finds
 * the dialog that comes up by its presentation name, then clicks or types in it. Results are read
 * from the state, the status text and the library as shape() writes it out: folder names, with
 * their templates in brackets. Opening is checked at once, while closing is checked after
 * settle(). The import preview tests share PreviewScene, and their expected counts follow from its
 * two incoming folders and the starting library of 주일 with three templates and 수요 with one.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "Vellumark/templates/TemplateLibraryRules.h"
#include "Vellumark/common/views/LazyColumn.h"
#include "Vellumark/templates/views/TemplateImportPreviewView.h"
#include "Vellumark/templates/views/TemplateSaveViews.h"
#include "platform/core/Encoding.h"
#include "tests/Vellumark/templates/views/TemplateScreenFixture.h"

namespace vm {
namespace {

using namespace test;
using P = TemplatePresentations;

// Takes the result of dialogs->dialog() as it is: a null dialog, meaning that presentation is not
// up, gives a null button. A name that no push button below the dialog has gives null as well.
QPushButton* button(QDialog* dialog, const QString& name) {
    return dialog ? dialog->findChild<QPushButton*>(name) : nullptr;
}

// --- Alerts -----------------------------------------------------------------------------------------

TEST(TemplateDialogsTest, EachAlertHasItsTitleFieldMessageAndButtons) {
    // The two delete rows open by setting the mark in the state, the others by a controller call.
    // Either way the dialog has to exist when open returns, because it is looked up right after
    // without settling.
    const struct {
        const char* name;
        QString field;
        QString title;
        QString placeholder;  // none: no field
        QString message;      // none: no message line
        QString confirm;
        std::function<void(TemplateScreen&)> open;
    } cases[] = {
        {"new folder", P::kNewFolder, QStringLiteral("새 폴더 만들기"), QStringLiteral("폴더 이름"), {},
         QStringLiteral("만들기"), [](TemplateScreen& s) { s.controller.beginNewFolder(); }},
        {"rename folder", P::kRenameFolder, QStringLiteral("폴더 이름 변경"), QStringLiteral("폴더 이름"), {},
         QStringLiteral("변경"), [](TemplateScreen& s) { s.controller.beginRenameFolder(s.state.folders()[0]); }},
        {"delete folder", P::kDeleteFolder, QStringLiteral("폴더 삭제"), {},
         QStringLiteral("폴더 안의 템플릿도 함께 삭제됩니다."), QStringLiteral("삭제"),
         [](TemplateScreen& s) { s.state.setDeletingFolder(s.state.folders()[0]); }},
        {"rename template", P::kRenameTemplate, QStringLiteral("템플릿 이름 변경"), QStringLiteral("템플릿 이름"), {},
         QStringLiteral("변경"),
         [](TemplateScreen& s) { s.controller.beginRenameTemplate(s.state.folders()[0].templates[0]); }},
        {"delete template", P::kDeleteTemplate, QStringLiteral("템플릿 삭제"), {}, {}, QStringLiteral("삭제"),
         [](TemplateScreen& s) { s.state.setDeletingTemplate(s.state.folders()[0].templates[0]); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemplateScreen s;
        // Nothing is up before open runs, so the dialog found below was raised by this row and not
        // left from the start.
        EXPECT_EQ(s.dialogs->dialog(c.field), nullptr);
        c.open(s);
        QDialog* dialog = s.dialogs->dialog(c.field);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), c.title);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        auto* name = dialog->findChild<QLineEdit*>();
        // Having a field must match having a placeholder: the delete rows expect no line edit in
        // the dialog at all, the other three expect one.
        EXPECT_EQ(name != nullptr, !c.placeholder.isEmpty());
        if (name) {
            EXPECT_EQ(name->placeholderText(), c.placeholder);
        }
        auto* message = dialog->findChild<QLabel*>(QStringLiteral("alertMessage"));
        // A missing label is read as an empty string, which equals the empty message of the rows
        // without one. Those rows therefore accept a dialog that has no message label.
        EXPECT_EQ(message ? message->text() : QString(), c.message);
        EXPECT_EQ(button(dialog, QStringLiteral("confirmButton"))->text(), c.confirm);
        EXPECT_EQ(button(dialog, QStringLiteral("cancelButton"))->text(), QStringLiteral("취소"));
        // No button is the default: Return is the confirming button only in the name field.
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) EXPECT_FALSE(b->isDefault() || b->autoDefault());
        // "취소" closes and changes nothing.
        button(dialog, QStringLiteral("cancelButton"))->click();
        TemplateScreen::settle();
        EXPECT_EQ(s.dialogs->dialog(c.field), nullptr);
        EXPECT_FALSE(s.state.showNewFolder());
        // Every mark is checked, not just the one this row set, so a dialog that clears its own
        // mark but sets another fails here.
        EXPECT_FALSE(s.state.editingFolder() || s.state.deletingFolder() || s.state.editingTemplate() ||
                     s.state.deletingTemplate());
        EXPECT_EQ(shape(s.state.folders()), QStringLiteral("주일[인사,광고,축도] 수요[인사]"));
    }
}

TEST(TemplateDialogsTest, AnEmptiedRenameClosesAndShowsTheRulesMessage) {
    TemplateScreen s;
    s.view->sidebar();
    // The second folder, 수요, is used so that the name checked at the end is not simply that of the
    // first folder.
    s.controller.beginRenameFolder(s.state.folders()[1]);
    QDialog* dialog = s.dialogs->dialog(P::kRenameFolder);
    auto* name = dialog->findChild<QLineEdit*>();
    // The dialog starts with the folder's present name, so an empty name can come about only by
    // clearing the field.
    EXPECT_EQ(name->text(), QStringLiteral("수요"));
    name->clear();
    // Read before the confirming click: editing the field reaches the state at once, without
    // waiting for the dialog to be confirmed.
    EXPECT_EQ(s.state.editingFolderName(), QString());
    button(dialog, QStringLiteral("confirmButton"))->click();
    TemplateScreen::settle();
    EXPECT_EQ(s.dialogs->dialog(P::kRenameFolder), nullptr);
    // A refused rename still ends the editing. The mark is cleared and the dialog closes, while
    // the status line carries the reason and the folder keeps its old name.
    EXPECT_EQ(s.state.editingFolder(), std::nullopt);
    EXPECT_EQ(s.status.status(), QStringLiteral("❌ 폴더와 템플릿 이름은 1~240자여야 합니다."));
    EXPECT_EQ(s.state.folders()[1].name, QStringLiteral("수요"));
}

TEST(TemplateDialogsTest, ConfirmingActsWhileTheMarkIsSetThenCloses) {
    TemplateScreen s;
    // The folder to delete is named here solely by this mark. If confirming cleared the mark
    // before running the deletion, the action would have no folder left to work on, and 주일 would
    // stay in the library.
    s.state.setDeletingFolder(s.state.folders()[0]);
    button(s.dialogs->dialog(P::kDeleteFolder), QStringLiteral("confirmButton"))->click();
    TemplateScreen::settle();
    EXPECT_EQ(shape(s.state.folders()), QStringLiteral("수요[인사]"));
    EXPECT_EQ(s.status.status(), QStringLiteral("🗑 폴더를 삭제했습니다."));
    EXPECT_EQ(s.state.deletingFolder(), std::nullopt);
    EXPECT_EQ(s.dialogs->dialog(P::kDeleteFolder), nullptr);

    // "만들기" with nothing typed closes, says so, and keeps the library.
    s.controller.beginNewFolder();
    button(s.dialogs->dialog(P::kNewFolder), QStringLiteral("confirmButton"))->click();
    TemplateScreen::settle();
    EXPECT_EQ(s.status.status(), QStringLiteral("❌ 폴더 이름을 입력하세요."));
    EXPECT_FALSE(s.state.showNewFolder());
    EXPECT_EQ(s.dialogs->dialog(P::kNewFolder), nullptr);
    EXPECT_EQ(shape(s.state.folders()), QStringLiteral("수요[인사]"));
    // What was typed survives "취소"; the sidebar's buttons empty it.
    s.controller.beginNewFolder();
    s.dialogs->dialog(P::kNewFolder)->findChild<QLineEdit*>()->setText(QStringLiteral("성탄"));
    // Escape goes to the dialog itself, not to the field, and has the effect of the cancel button:
    // the flag falls, but the typed name stays in the state.
    QTest::keyClick(s.dialogs->dialog(P::kNewFolder), Qt::Key_Escape);
    TemplateScreen::settle();
    EXPECT_FALSE(s.state.showNewFolder());
    EXPECT_EQ(s.state.newFolderName(), QStringLiteral("성탄"));
    // Raising the flag directly brings the dialog back with the kept name, so confirming creates
    // 성탄 without typing it again. The new folder goes after 수요 and is empty, hence 성탄[].
    s.state.setShowNewFolder(true);
    button(s.dialogs->dialog(P::kNewFolder), QStringLiteral("confirmButton"))->click();
    TemplateScreen::settle();
    EXPECT_EQ(shape(s.state.folders()), QStringLiteral("수요[인사] 성탄[]"));
    // A successful creation does empty the name, unlike the cancel above.
    EXPECT_EQ(s.state.newFolderName(), QString());
}

// Return in a name dialog's field does what its confirming button does, a blank name included:
// the dialog closes and the action's own message says what is wrong.
TEST(TemplateDialogsTest, ReturnInTheNameFieldIsTheConfirmingButton) {
    const QString rules = QStringLiteral("❌ 폴더와 템플릿 이름은 1~240자여야 합니다.");
    const QString unchanged = QStringLiteral("주일[인사,광고,축도] 수요[인사]");
    const auto newFolder = [](TemplateScreen& s) { s.controller.beginNewFolder(); };
    const struct {
        const char* name;
        QString field;
        // Replaces the whole text of the field, so an empty value in the rename rows stands for
        // erasing the old name.
        QString typed;
        QString status;  // none: not looked at
        QString library;
        std::function<void(TemplateScreen&)> open;
    } cases[] = {
        {"a blank new folder", P::kNewFolder, QStringLiteral("  "), QStringLiteral("❌ 폴더 이름을 입력하세요."),
         unchanged, newFolder},
        {"a new folder", P::kNewFolder, QStringLiteral("성탄"), {}, unchanged + QStringLiteral(" 성탄[]"), newFolder},
        {"a folder renamed to nothing", P::kRenameFolder, {}, rules, unchanged,
         [](TemplateScreen& s) { s.controller.beginRenameFolder(s.state.folders()[1]); }},
        {"a template renamed to nothing", P::kRenameTemplate, {}, rules, unchanged,
         [](TemplateScreen& s) { s.controller.beginRenameTemplate(s.state.folders()[0].templates[0]); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemplateScreen s;
        s.window.show();
        c.open(s);
        QDialog* dialog = s.dialogs->dialog(c.field);
        ASSERT_NE(dialog, nullptr);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("alertNameField"));
        ASSERT_NE(name, nullptr);
        // setText() overwrites the name a rename dialog starts with. The first row's two spaces
        // are not an empty string but must be refused like one.
        name->setText(c.typed);
        QTest::keyClick(name, Qt::Key_Return);
        TemplateScreen::settle();
        EXPECT_EQ(s.dialogs->dialog(c.field), nullptr);
        if (!c.status.isEmpty()) {
            EXPECT_EQ(s.status.status(), c.status);
        }
        // Compares the whole library, so the three refused rows must leave both folders as they
        // were, and the accepted one must add 성탄[] at the end and touch nothing else.
        EXPECT_EQ(shape(s.state.folders()), c.library);
    }
}

// --- Save sheet ----------------------------------------------------------------------------------------

TEST(TemplateDialogsTest, TheSaveSheetOffersSavingOnlyForANameThatIsNotBlank) {
    TemplateScreen s;
    s.controller.selectFolder(uuidFor(5));
    s.view->saveButton()->click();
    QDialog* dialog = s.dialogs->dialog(P::kSaveSheet);
    ASSERT_NE(dialog, nullptr);
    auto* sheet = dialog->findChild<TemplateSaveSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), 510);
    EXPECT_EQ(sheet->nameField()->placeholderText(), QStringLiteral("템플릿 이름"));
    // Unlike the alerts above, the sheet does have a default button, so Return is held back by
    // that button being disabled and not by the lack of a default.
    EXPECT_TRUE(sheet->saveButton()->isDefault());
    // Blank covers the null string, plain spaces and a mix of space, newline and tab. For all
    // three saving is disabled and Return leaves the sheet open.
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral(" \n\t")}) {
        sheet->nameField()->setText(blank);
        EXPECT_FALSE(sheet->saveButton()->isEnabled());
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        EXPECT_TRUE(s.state.showNewTemplate());
    }
    // Spaces around a real name do not make it blank. They are not trimmed on the way into the
    // state either: after the cancel below it still holds the name with both spaces.
    sheet->nameField()->setText(QStringLiteral(" 광고 "));
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    // "취소" keeps the name; the next opening empties it.
    sheet->cancelButton()->click();
    TemplateScreen::settle();
    EXPECT_FALSE(s.state.showNewTemplate());
    EXPECT_EQ(s.state.newTemplateName(), QStringLiteral(" 광고 "));
    s.view->saveButton()->click();
    // The sheet is looked up again because the earlier pointer belongs to the dialog that was
    // cancelled.
    EXPECT_EQ(s.dialogs->dialog(P::kSaveSheet)->findChild<TemplateSaveSheet*>()->nameField()->text(), QString());
    // Escape closes it as well.
    QTest::keyClick(s.dialogs->dialog(P::kSaveSheet), Qt::Key_Escape);
    TemplateScreen::settle();
    EXPECT_FALSE(s.state.showNewTemplate());
    EXPECT_EQ(s.dialogs->dialog(P::kSaveSheet), nullptr);
}

// --- Import preview ------------------------------------------------------------------------------------

struct PreviewScene : TemplateScreen {
    // The file's folders: 주일 (taken) with two templates, 성탄 (new) with one.
    QList<TemplateFolder> incoming = {
        makeFolder(11, QStringLiteral("주일"), {makeTemplate(12, QStringLiteral("새 인사")),
                                               makeTemplate(13, QStringLiteral("새 광고"))}),
        makeFolder(14, QStringLiteral("성탄"), {makeTemplate(15, QStringLiteral("성탄 인사"))})};

    // The policy goes into the state first because prepareImported() is given only the folders.
    // Changes to incoming have to be made before this call, as the plan is built from it here. A
    // failed ASSERT_TRUE ends prepare() but not the test that called it.
    void prepare(ImportConflictPolicy policy) {
        state.setImportPolicy(policy);
        ASSERT_TRUE(controller.prepareImported(incoming));
    }
    QDialog* dialog() const { return dialogs->dialog(P::kImportPreview); }
    // Looked up afresh on every call, and null once the dialog has gone, so it can follow the
    // sheet through closing. pill() and effect() use the result directly and need the preview to
    // be up.
    TemplateImportPreviewView* preview() const {
        return dialog() ? dialog()->findChild<TemplateImportPreviewView*>() : nullptr;
    }
    // Reads the accessible name, which holds the title and the count together, such as "추가 1".
    QString pill(const QString& id) const { return preview()->findChild<QWidget*>(id)->accessibleName(); }
    QString effect() const { return preview()->effectLine()->accessibleName(); }
};

TEST(TemplateImportPreviewTest, PillsRowsEffectAndTheEnablingRule) {
    // The pills count folders and the effect line counts templates. 성탄 is new, so it adds 1 under
    // each policy. 주일 is taken: renaming brings in its 2 templates beside 성탄's 1, giving 3;
    // replacing removes the 3 templates the library's own 주일 has; skipping leaves just the 1 from
    // 성탄.
    const struct {
        ImportConflictPolicy policy;
        QStringList pills;
        QString effect;
        bool confirms;
    } cases[] = {
        {ImportConflictPolicy::rename,
         {"추가 1", "이름 변경 1", "교체 0", "건너뜀 0"},
         QStringLiteral("반영될 템플릿 3개"),
         true},
        {ImportConflictPolicy::replace,
         {"추가 1", "이름 변경 0", "교체 1", "건너뜀 0"},
         QStringLiteral("교체를 확인하면 기존 템플릿 3개가 제거됩니다."),
         true},
        {ImportConflictPolicy::skip, {"추가 1", "이름 변경 0", "교체 0", "건너뜀 1"}, QStringLiteral("반영될 템플릿 1개"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ImportConflictPolicies::rawValue(c.policy).toStdString());
        PreviewScene s;
        s.prepare(c.policy);
        TemplateImportPreviewView* preview = s.preview();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->size(), QSize(680, 620));
        // The order add, rename, replace, skip must match the order of the strings in each row's
        // pills.
        EXPECT_EQ(QStringList({s.pill("template-import-summary-add"), s.pill("template-import-summary-rename"),
                               s.pill("template-import-summary-replace"), s.pill("template-import-summary-skip")}),
                  c.pills);
        EXPECT_EQ(s.effect(), c.effect);
        EXPECT_TRUE(preview->policyButton(c.policy)->isChecked());
        EXPECT_EQ(preview->confirmButton()->isEnabled(), c.confirms);
        EXPECT_TRUE(preview->confirmButton()->isDefault());
        // The notice area itself exists from the start; with nothing to report it holds no notice
        // widget.
        EXPECT_EQ(preview->notice()->findChild<QWidget*>(QStringLiteral("template-import-notice")), nullptr);
    }
}

// Each policy's title keeps clear of its segment's borders: the longest ones touched them.
TEST(TemplateImportPreviewTest, EachPolicyTitleHasRoomInItsSegment) {
    PreviewScene s;
    s.prepare(ImportConflictPolicy::rename);
    // The segment widths come from the layout, so the window is shown and settled before anything
    // is measured.
    s.window.show();
    TemplateScreen::settle();
    for (ImportConflictPolicy policy : ImportConflictPolicies::kAllCases) {
        QAbstractButton* segment = s.preview()->policyButton(policy);
        SCOPED_TRACE(segment->text().toStdString());
        // Asks for 12 pixels on either side of the title: a title 60 pixels wide needs a segment
        // of at least 84. The text is measured with the segment's own font.
        EXPECT_GE(segment->width() - segment->fontMetrics().horizontalAdvance(segment->text()), 2 * 12);
    }
}

TEST(TemplateImportPreviewTest, OutcomeRowsSayWhatHappensToEachFolder) {
    PreviewScene s;
    s.prepare(ImportConflictPolicy::replace);
    s.window.show();
    // Holds the rows that have been built, with the widget in second. Two folders are few enough
    // that both must be there, in the order of the incoming list.
    const auto rows = s.preview()->outcomeList()->builtRows();
    ASSERT_EQ(rows.size(), 2);
    QWidget* replaced = rows[0].second;
    EXPECT_EQ(replaced->objectName(), QStringLiteral("template-import-outcome-0"));
    // The accessible name is a list of parts joined by "; ". section() with 0 and 1 takes the
    // first two, the action and the folder name; the next check covers the end, and whatever lies
    // between is left open.
    EXPECT_EQ(replaced->accessibleName().section(QStringLiteral("; "), 0, 1), QStringLiteral("교체; 주일"));
    EXPECT_TRUE(replaced->accessibleName().endsWith(QStringLiteral("; 들어올 템플릿 2개; 기존 템플릿 3개 제거")));
    EXPECT_EQ(replaced->findChild<QLabel*>(QStringLiteral("removedCount"))->text(), QStringLiteral("기존 템플릿 3개 제거"));
    // The final name is shown just when it differs from the incoming one. A replacing folder keeps
    // the name 주일, so there is no such label.
    EXPECT_EQ(replaced->findChild<QLabel*>(QStringLiteral("finalName")), nullptr);
    QWidget* added = rows[1].second;
    EXPECT_EQ(added->objectName(), QStringLiteral("template-import-outcome-1"));
    // The accessible name gives the removed count even when it is 0, whereas the visible label is
    // left out in that case.
    EXPECT_TRUE(added->accessibleName().endsWith(QStringLiteral("; 기존 템플릿 0개 제거")));
    EXPECT_EQ(added->findChild<QLabel*>(QStringLiteral("removedCount")), nullptr);

    // Under rename the taken name becomes a new one: the file's name, an arrow, the new name.
    s.preview()->policyButton(ImportConflictPolicy::rename)->click();
    // Fetched again after the click, since the new policy means a new plan and the row widgets
    // taken above describe the old one.
    const auto renamedRows = s.preview()->outcomeList()->builtRows();
    auto* finalName = renamedRows[0].second->findChild<QLabel*>(QStringLiteral("finalName"));
    ASSERT_NE(finalName, nullptr);
    EXPECT_EQ(finalName->text(), QStringLiteral("주일 (2)"));
    EXPECT_EQ(renamedRows[0].second->findChild<QLabel*>(QStringLiteral("actionTitle"))->text(),
              QStringLiteral("이름 변경"));
}

TEST(TemplateImportPreviewTest, AllSkippedCannotBeConfirmedButCancelsByEscape) {
    PreviewScene s;
    // Drops 성탄 and leaves 주일 alone. That name is taken, so skipping it leaves nothing to bring in:
    // 0 added, 1 skipped, 0 templates, and no confirming.
    s.incoming.removeLast();
    s.prepare(ImportConflictPolicy::skip);
    EXPECT_EQ(s.pill("template-import-summary-skip"), QStringLiteral("건너뜀 1"));
    EXPECT_EQ(s.pill("template-import-summary-add"), QStringLiteral("추가 0"));
    EXPECT_EQ(s.effect(), QStringLiteral("반영될 템플릿 0개"));
    EXPECT_FALSE(s.preview()->confirmButton()->isEnabled());
    // Return does nothing while confirming is not offered.
    QTest::keyClick(s.dialog(), Qt::Key_Return);
    TemplateScreen::settle();
    // The pending import still being there shows that Return neither confirmed nor cancelled it.
    EXPECT_TRUE(s.state.pendingTemplateImport().has_value());
    QTest::keyClick(s.dialog(), Qt::Key_Escape);
    TemplateScreen::settle();
    EXPECT_FALSE(s.state.pendingTemplateImport().has_value());
    EXPECT_EQ(s.dialog(), nullptr);
    EXPECT_EQ(s.status.status(), TemplateLibraryController::kImportCancelled);
    EXPECT_EQ(shape(s.state.folders()), QStringLiteral("주일[인사,광고,축도] 수요[인사]"));
}

TEST(TemplateImportPreviewTest, TheCloseBoxCancelsAndConfirmingImports) {
    {
        PreviewScene s;
        s.prepare(ImportConflictPolicy::rename);
        // close() returns false because the dialog does not accept the close event. The request is
        // turned into a cancel of the pending import, which has taken effect once settle()
        // returns.
        EXPECT_FALSE(s.dialog()->close());
        TemplateScreen::settle();
        EXPECT_FALSE(s.state.pendingTemplateImport().has_value());
        EXPECT_EQ(s.status.status(), TemplateLibraryController::kImportCancelled);
    }
    PreviewScene s;
    s.prepare(ImportConflictPolicy::rename);
    s.preview()->confirmButton()->click();
    TemplateScreen::settle();
    EXPECT_EQ(s.dialog(), nullptr);
    EXPECT_EQ(s.status.status(), TemplateLibraryController::kImported);
    // Imported folders go after the existing ones in their incoming order, and the library's own
    // 주일 keeps its three templates beside the new 주일 (2).
    EXPECT_EQ(shape(s.state.folders()),
              QStringLiteral("주일[인사,광고,축도] 수요[인사] 주일 (2)[새 인사,새 광고] 성탄[성탄 인사]"));
}

TEST(TemplateImportPreviewTest, NoticesAfterAFailedSwitchAndAfterAReplan) {
    PreviewScene s;
    s.prepare(ImportConflictPolicy::rename);
    // A failed policy switch: the new segment is chosen, a red notice, the old rows, no confirm.
    s.state.setPendingTemplateImportPolicy(ImportConflictPolicy::replace);
    s.state.setTemplateImportNotice(QStringLiteral("‘교체’ 방식의 미리보기를 만들지 못했습니다. 이유"));
    s.state.setTemplateImportHasBlockingError(true);
    TemplateImportPreviewView* preview = s.preview();
    EXPECT_TRUE(preview->policyButton(ImportConflictPolicy::replace)->isChecked());
    QWidget* notice = preview->notice()->findChild<QWidget*>(QStringLiteral("template-import-notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->property("blocking").toBool());
    EXPECT_NE(notice->findChild<QWidget*>(QStringLiteral("symbol:exclamationmark.triangle.fill")), nullptr);
    EXPECT_EQ(s.pill("template-import-summary-rename"), QStringLiteral("이름 변경 1"));
    EXPECT_FALSE(preview->confirmButton()->isEnabled());

    // The library changed before confirming: the plan is made again, in the same sheet.
    s.controller.updatePendingTemplateImportPolicy(ImportConflictPolicy::rename);
    // createFolder() takes the name from the state, so it is set first. With 성탄 now in the library
    // both incoming folders clash, which turns the earlier count of 1 renamed into 2.
    s.state.setNewFolderName(QStringLiteral("성탄"));
    s.controller.createFolder();
    QDialog* shown = s.dialog();
    preview->confirmButton()->click();
    TemplateScreen::settle();
    // The same pointer as before the click: the sheet stays up and changes its contents instead of
    // being closed and opened again.
    EXPECT_EQ(s.dialog(), shown);
    // Looked up again because the notice now shown is a different one, with another symbol and no
    // blocking mark.
    notice = preview->notice()->findChild<QWidget*>(QStringLiteral("template-import-notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->property("blocking").toBool());
    EXPECT_NE(notice->findChild<QWidget*>(QStringLiteral("symbol:arrow.clockwise.circle.fill")), nullptr);
    EXPECT_EQ(notice->findChild<QWidget*>()->accessibleName(), TemplateLibraryController::kImportReplanned);
    EXPECT_EQ(s.pill("template-import-summary-rename"), QStringLiteral("이름 변경 2"));
    // A new plan does not block, so a second click could confirm what is now shown.
    EXPECT_TRUE(preview->confirmButton()->isEnabled());
}

TEST(TemplateImportPreviewTest, ManyFoldersScrollInsideAListOfBoundedHeight) {
    for (const int count : {1, 200}) {
        SCOPED_TRACE(count);
        PreviewScene s;
        s.incoming.clear();
        // Ids and names differ from folder to folder, and no name is in the library, so the number
        // of rows depends on count alone.
        for (int i = 0; i < count; ++i) s.incoming.append(makeFolder(1000 + i, QStringLiteral("폴더 %1").arg(i)));
        s.prepare(ImportConflictPolicy::rename);
        s.dialog()->show();
        LazyColumn* list = s.preview()->outcomeList();
        // The lower bound matters for the single folder, which must not shrink the list to one
        // row; the upper one for 200, which must scroll and not stretch the sheet.
        EXPECT_GE(list->height(), 220);
        EXPECT_LE(list->height(), 420);
        // For 1 folder the limit is 2, so at most 1 row is built; for 200 it is 21, so at most 20
        // are. Building a widget for every folder would fail the second case.
        EXPECT_LT(list->builtRows().size(), std::min(count, 20) + 1);
        // The top of the button in the preview's coordinates plus its height is its lower edge. It
        // must lie at 596 for both counts, 24 above the bottom of the 620 high sheet, so a long
        // list does not push the buttons down.
        EXPECT_EQ(s.preview()->confirmButton()->mapTo(s.preview(), QPoint()).y() +
                      s.preview()->confirmButton()->height(),
                  620 - 24);
    }
}

}  // namespace
}  // namespace vm
