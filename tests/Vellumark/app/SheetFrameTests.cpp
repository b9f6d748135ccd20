// Every sheet stands inside its window, below the header and, where the window has room, above
// the status bar, with an edge and a shadow that set it off from the window beneath.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <functional>

#include "Vellumark/app/VellumarkApp.h"
#include "Vellumark/app/WorkspaceWindow.h"
#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/common/views/WorkspaceStatusBar.h"
#include "Vellumark/settings/views/SettingsPresentations.h"
#include "Vellumark/templates/views/TemplatePresentations.h"
#include "Vellumark/tools/views/EditingToolPresentations.h"
#include "platform/desktop/SystemEvents.h"
#include "tests/support/TestServices.h"

namespace vm {
namespace {

// The window at its default and its smallest size, light and dark, with every sheet of the
// program opened in turn by its state, as the screens open them.
class SheetsInTheWindowTest : public ::testing::Test {
protected:
    struct Sheet {
        const char* name;
        QString dialog;
        std::function<void(MainSession&, bool)> show;
    };

    static QList<Sheet> sheets() {
        const auto folder = [] {
            return TemplateFolder{QUuid::createUuid(), QStringLiteral("주일 예배"), {}};
        };
        const auto saved = [] {
            return SavedTemplate{QUuid::createUuid(), QStringLiteral("광고"), QStringLiteral("광고"), {}, {}};
        };
        const auto review = [] {
            AIResult result;
            result.original = QStringLiteral("주님의 은혜가 충만하고 충만한 예배");
            result.tool = AIToolKind::shorten;
            result.proposalMode = AIProposalMode::inline_;
            result.suggestions.append(AIEditSuggestion{QUuid::createUuid(), QStringLiteral("충만하고 충만한"),
                                                       QStringLiteral("충만한")});
            return result;
        };
        using P = TemplatePresentations;
        using E = EditingToolPresentations;
        using S = SettingsPresentations;
        return {
            {"onboarding", S::kOnboarding, [](MainSession& s, bool on) { s.shell.setShowOnboarding(on); }},
            {"settings", S::kAppSettings, [](MainSession& s, bool on) { s.shell.setShowAppSettings(on); }},
            {"new folder", P::kNewFolder,
             [](MainSession& s, bool on) {
                 on ? s.templateLibraryController.beginNewFolder()
                    : s.templateLibrary.setShowNewFolder(false);
             }},
            {"folder rename", P::kRenameFolder,
             [folder](MainSession& s, bool on) {
                 s.templateLibrary.setEditingFolder(on ? std::optional(folder()) : std::nullopt);
             }},
            {"folder delete", P::kDeleteFolder,
             [folder](MainSession& s, bool on) {
                 s.templateLibrary.setDeletingFolder(on ? std::optional(folder()) : std::nullopt);
             }},
            {"template rename", P::kRenameTemplate,
             [saved](MainSession& s, bool on) {
                 s.templateLibrary.setEditingTemplate(on ? std::optional(saved()) : std::nullopt);
             }},
            {"template delete", P::kDeleteTemplate,
             [saved](MainSession& s, bool on) {
                 s.templateLibrary.setDeletingTemplate(on ? std::optional(saved()) : std::nullopt);
             }},
            {"save template", P::kSaveSheet,
             [](MainSession& s, bool on) { s.templateLibrary.setShowNewTemplate(on); }},
            {"import preview", P::kImportPreview,
             [folder](MainSession& s, bool on) {
                 if (on)
                     ASSERT_TRUE(s.templateLibraryController.prepareImported({folder()}));
                 else
                     s.templateLibraryController.cancelPendingTemplateImport();
             }},
            {"AI settings", E::kAISettings,
             [](MainSession& s, bool on) { s.aiEditing.setShowAISettings(on); }},
            {"AI review", E::kAIReview,
             [review](MainSession& s, bool on) {
                 s.aiEditing.setAiResult(on ? std::optional(review()) : std::nullopt);
             }},
            {"AI tool editor", E::kAIEditor,
             [](MainSession& s, bool on) {
                 s.editingTools.setEditingAITool(on ? std::optional(AIToolKind::shorten) : std::nullopt);
             }},
            {"prompt editor", E::kPromptEditor,
             [](MainSession& s, bool on) {
                 s.editingTools.setPromptEditingAITool(on ? std::optional(AIToolKind::shorten)
                                                          : std::nullopt);
             }},
            {"tool report", E::kReport,
             [](MainSession& s, bool on) {
                 s.editingTools.setLocalToolReport(
                     on ? std::optional(LocalToolReport{QUuid::createUuid(), QStringLiteral("예상 시간"),
                                                        QStringLiteral("약 12분")})
                        : std::nullopt);
             }},
            {"tool editor", E::kEditor,
             [](MainSession& s, bool on) {
                 s.editingTools.setEditingLocalTool(on ? std::optional(LocalEditingTool::trimLines)
                                                       : std::nullopt);
             }},
            {"tool folder", E::kNewFolder,
             [](MainSession& s, bool on) { s.editingTools.setShowNewToolFolder(on); }},
        };
    }

    // A window of the appearance, shown at its default size.
    void open(VellumarkApp::Appearance appearance) {
        window.reset();
        QApplication::setPalette(VellumarkApp::palette(appearance));
        t = std::make_unique<test::TestServices>();
        t->preferences().setBool(ShellState::hideOnboardingWhenAccessibleKey, true);
        window = std::make_unique<WorkspaceWindow>(t->services(), notifications, events);
        window->show();
        settle();
    }
    void TearDown() override {
        window.reset();
        t.reset();
        QApplication::setPalette(saved);
    }
    // What is due in virtual time, the window system's answers and what they set off.
    void settle() {
        t->queue().runUntilIdle();
        for (int round = 0; round < 2; ++round) QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    MainSession& session() { return window->contentView()->session(); }
    QDialog* dialog(const QString& field) const {
        return window->findChild<QDialog*>(field + QStringLiteral("Dialog"));
    }
    QWidget* header() const { return window->findChild<QWidget*>(viewParts::kWindowHeaderName); }
    // Rows in screen coordinates.
    int headerFoot() const { return header()->mapToGlobal(QPoint(0, header()->height())).y(); }
    int statusTop() const { return window->contentView()->statusBar()->mapToGlobal(QPoint(0, 0)).y(); }

    // The window with the sheet over it, as a person sees them; saved where VELLUMARK_VIEW_PICTURES
    // names a folder.
    void keepPicture(QDialog* sheet, const QString& name) const {
        const QString folder = qEnvironmentVariable("VELLUMARK_VIEW_PICTURES");
        if (folder.isEmpty()) return;
        QPixmap picture = window->grab();
        QPainter painter(&picture);
        painter.drawPixmap(window->mapFromGlobal(sheet->mapToGlobal(QPoint(0, 0))), sheet->grab());
        painter.end();
        picture.save(QDir(folder).filePath(QStringLiteral("sheet-") + name + QStringLiteral(".png")));
    }

    QPalette saved = QApplication::palette();
    NotificationCenter notifications;
    ManualSystemEvents events;
    std::unique_ptr<test::TestServices> t;
    std::unique_ptr<WorkspaceWindow> window;
};

TEST_F(SheetsInTheWindowTest, EverySheetStandsInsideTheWindowBelowTheHeaderAndBesideTheStatusBar) {
    for (const auto appearance : {VellumarkApp::Appearance::light, VellumarkApp::Appearance::dark}) {
        const bool dark = appearance == VellumarkApp::Appearance::dark;
        open(appearance);
        for (const bool smallest : {false, true}) {
            window->resize(smallest ? window->minimumSizeHint() : QSize(1120, 800));
            settle();
            ASSERT_TRUE(window->screen()->availableGeometry().contains(window->frameGeometry()));
            const QRect inside = window->geometry();
            for (const Sheet& s : sheets()) {
                const std::string name = std::string(s.name) +
                                         (smallest ? " at the smallest" : " at the default") +
                                         (dark ? ", dark" : ", light");
                SCOPED_TRACE(name);
                s.show(session(), true);
                settle();
                QDialog* sheet = dialog(s.dialog);
                ASSERT_NE(sheet, nullptr);
                ASSERT_TRUE(sheet->isVisible());
                const QRect frame = sheet->frameGeometry();
                EXPECT_TRUE(inside.contains(frame))
                    << frame.x() << "," << frame.y() << " " << frame.width() << "×" << frame.height();
                EXPECT_GE(frame.top(), headerFoot());
                // Clear of the status bar at the default size; at the smallest it covers it only as
                // far as the sheet's own minimum reaches.
                const QSize least = sheet->minimumSize().expandedTo(sheet->minimumSizeHint());
                const int reach = headerFoot() + least.height() + (frame.height() - sheet->height());
                EXPECT_LE(frame.bottom() + 1, smallest ? std::max(statusTop(), reach) : statusTop());
                keepPicture(sheet, QString::fromStdString(name).replace(u' ', u'-').remove(u','));
                s.show(session(), false);
                settle();
                ASSERT_EQ(dialog(s.dialog), nullptr);
            }
        }
    }
}

// At the default size the settings sheet is shorter than its 700 points: its cards scroll, its
// header and footer with "문제 해결 기록 복사", "기록 지우기" and "닫기" stay whole inside it; it takes
// its whole height again once the window has room.
TEST_F(SheetsInTheWindowTest, TheSettingsSheetScrollsItsCardsWhereTheWindowIsShort) {
    open(VellumarkApp::Appearance::light);
    session().shell.setShowAppSettings(true);
    settle();
    QDialog* sheet = dialog(SettingsPresentations::kAppSettings);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), 760);
    EXPECT_LT(sheet->height(), 700);
    for (const char* button : {"copyDiagnosticsButton", "clearDiagnosticsButton", "settingsCloseButton"}) {
        auto* control = sheet->findChild<QWidget*>(QString::fromLatin1(button));
        ASSERT_NE(control, nullptr) << button;
        EXPECT_TRUE(sheet->rect().contains(QRect(control->mapTo(sheet, QPoint(0, 0)), control->size())))
            << button;
    }
    window->resize(1120, 1000);
    settle();
    EXPECT_EQ(sheet->size(), QSize(760, 700));
    EXPECT_LE(sheet->frameGeometry().bottom() + 1, statusTop());
}

// A sheet reads as a sheet over the same grey: a line in the separator colour all round it, and
// a shadow that darkens the window just outside it, in both appearances.
TEST_F(SheetsInTheWindowTest, ASheetHasAnEdgeAndAShadow) {
    for (const auto appearance : {VellumarkApp::Appearance::light, VellumarkApp::Appearance::dark}) {
        SCOPED_TRACE(appearance == VellumarkApp::Appearance::dark ? "dark" : "light");
        open(appearance);
        const auto below = [this](const QDialog* sheet) {
            const QPoint at =
                window->mapFromGlobal(sheet->mapToGlobal(QPoint(sheet->width() / 2, sheet->height() + 3)));
            return window->grab().toImage().pixelColor(at);
        };
        session().templateLibraryController.beginNewFolder();
        settle();
        QDialog* sheet = dialog(TemplatePresentations::kNewFolder);
        ASSERT_NE(sheet, nullptr);
        const QImage drawn = sheet->grab().toImage();
        const QColor separator = sheet->palette().color(QPalette::Mid);
        for (const QPoint edge :
             {QPoint(0, drawn.height() / 2), QPoint(drawn.width() - 1, drawn.height() / 2),
              QPoint(drawn.width() / 2, 0), QPoint(drawn.width() / 2, drawn.height() - 1)})
            EXPECT_EQ(drawn.pixelColor(edge).rgb(), separator.rgb()) << edge.x() << "," << edge.y();
        const QColor shaded = below(sheet);
        session().templateLibrary.setShowNewFolder(false);
        settle();
        ASSERT_EQ(dialog(TemplatePresentations::kNewFolder), nullptr);
        // The same place of the window, with the sheet gone: lighter.
        session().templateLibraryController.beginNewFolder();
        settle();
        sheet = dialog(TemplatePresentations::kNewFolder);
        const QPoint place =
            window->mapFromGlobal(sheet->mapToGlobal(QPoint(sheet->width() / 2, sheet->height() + 3)));
        session().templateLibrary.setShowNewFolder(false);
        settle();
        EXPECT_LT(shaded.lightness(), window->grab().toImage().pixelColor(place).lightness());
    }
}

// While the pointer is over a sheet, a change of the header's height leaves the sheet where it
// is, so that a control being clicked (the calendar card's "표시", which changes the header) stays
// under the pointer; the sheet takes its place below the header again once the pointer leaves.
TEST_F(SheetsInTheWindowTest, ASheetStaysUnderThePointerWhileTheHeaderChanges) {
    open(VellumarkApp::Appearance::light);
    session().shell.setShowAppSettings(true);
    settle();
    QDialog* sheet = dialog(SettingsPresentations::kAppSettings);
    ASSERT_NE(sheet, nullptr);
    const QRect before = sheet->frameGeometry();
    ASSERT_EQ(before.top(), headerFoot());
    QCursor::setPos(before.center());
    settle();
    for (const int change : {-14, 14, -14}) {
        header()->setFixedHeight(header()->height() + change);
        settle();
        EXPECT_EQ(sheet->frameGeometry(), before) << change;
    }
    // The pointer leaves the sheet (the offscreen desktop tells the window beneath, not the sheet).
    QCursor::setPos(window->geometry().topLeft() + QPoint(4, 4));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(sheet, &leave);
    settle();
    EXPECT_EQ(sheet->frameGeometry().top(), headerFoot());
    EXPECT_LE(sheet->frameGeometry().bottom() + 1, statusTop());
    // Away from the sheet, it follows the header at once.
    header()->setFixedHeight(header()->height() + 14);
    settle();
    EXPECT_EQ(sheet->frameGeometry().top(), headerFoot());
}

}  // namespace
}  // namespace vm
