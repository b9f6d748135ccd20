// What a person reads is Korean: Qt's own dialogs and menus, and the descriptions of failures
// that follow the program's messages.
#include <gtest/gtest.h>

#include <cerrno>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTreeView>
#include <memory>
#include <optional>

#include "DividaRazaderoRav/CCCalendarError.h"
#include "Vellumark/app/VellumarkApp.h"
#include "Vellumark/calendar/PagesChurchCalendar.h"
#include "doctrinecore/DataPackFiles.h"
#include "doctrinecore/DataPackValidation.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/MainQueue.h"
#include "platform/core/PropertyList.h"
#include "platform/desktop/FilePanels.h"
#include "platform/desktop/HttpTransport.h"
#include "suitekit/OrvelBaseResourcePack.h"
#include "tests/support/DiagnosticsLogCapture.h"

namespace vm {
namespace {

// SetUp looks for this exact file name, and the skip message repeats it.
const QString kCatalogue = QStringLiteral("qtbase_ko.qm");

// Asked of Qt at run time, so the check follows the Qt the tests run with and not a fixed path.
QString translationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

// Qt's Korean catalogue for the length of one test; later tests see Qt's English again.
class QtTranslationsTest : public ::testing::Test {
protected:
    // A skip returns from here at once: the test's body is not run, but TearDown still is, with no
    // translator to remove.
    void SetUp() override {
        if (!QFile::exists(QDir(translationsFolder()).filePath(kCatalogue)))
            GTEST_SKIP() << "Qt's Korean catalogue " << kCatalogue.toStdString() << " is not installed in "
                         << translationsFolder().toStdString() << " (Debian: qt6-translations-l10n)";
        // The translator comes back as a plain pointer and the fixture takes ownership of it. A
        // null one stops the test here, before any Korean text is compared.
        m_translator.reset(VellumarkApp::installQtTranslations(*QCoreApplication::instance()));
        ASSERT_NE(m_translator, nullptr);
    }
    void TearDown() override {
        // Taken out of the application while the object still lives; the unique_ptr deletes it
        // later, with the fixture. It is null here after a skip.
        if (m_translator) QCoreApplication::removeTranslator(m_translator.get());
    }

    std::unique_ptr<QTranslator> m_translator;
};

// The program's file chooser, opened over a window as an import opens it.
struct FileChooser {
    // The window has to be given to the panels before openFile, because the dialog is then looked
    // up among that window's children. openFile returns while the dialog is still open, so the
    // tests can inspect it; they check the pointer for null themselves.
    FileChooser() {
        window.resize(900, 600);
        window.show();
        panels.setWindow(&window);
        panels.openFile(QStringLiteral("불러오기"), {QStringLiteral("*.json")},
                        [](std::optional<QString>) {});
        dialog = window.findChild<QFileDialog*>();
    }

    // Members are destroyed in reverse order, so the panels go before the queue they were built
    // with and the window they were given.
    QWidget window;
    ManualMainQueue queue;
    QtFilePanels panels{queue};
    // Found under the window and not owned here.
    QFileDialog* dialog = nullptr;
};

TEST_F(QtTranslationsTest, TheImportDialogAndTheTextFieldMenuReadKorean) {
    FileChooser chooser;
    QFileDialog* dialog = chooser.dialog;
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("취소"));
    // Only the start is compared, since a button's text may carry a mnemonic after the word, as in
    // 열기(&O).
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Open)->text().startsWith(QStringLiteral("열기")))
        << buttons->button(QDialogButtonBox::Open)->text().toStdString();
    // VELLUMARK_VIEW_PICTURES names a folder, to look at the dialog by eye.
    if (const QString folder = qEnvironmentVariable("VELLUMARK_VIEW_PICTURES"); !folder.isEmpty())
        dialog->grab().save(QDir(folder).filePath(QStringLiteral("import-file-dialog.png")));
    // Closed before the menu is examined; the callback given to openFile ignores whatever the
    // choice was.
    dialog->reject();
    // The type column's names, which the catalogue lacks.
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QStringLiteral("폴더"));

    QLineEdit field(QStringLiteral("본문"));
    // Qt hands the menu over to the caller. Declared after the field, it is also deleted before
    // it.
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList items;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator()) items << action->text();
    // The mnemonic marks are removed first, or an English entry could slip through: "Cu&t" does
    // not contain "Cut" until the & is gone.
    for (const QString& english : {QStringLiteral("Undo"), QStringLiteral("Cut"), QStringLiteral("Copy"),
                                   QStringLiteral("Paste"), QStringLiteral("Select All")})
        EXPECT_FALSE(items.join(u'|').remove(u'&').contains(english)) << items.join(u'|').toStdString();
    // The loop above would also pass on an empty menu, so one Korean entry has to be found as
    // well.
    EXPECT_TRUE(items.join(u'|').contains(QStringLiteral("붙여넣기"))) << items.join(u'|').toStdString();
}

// The file chooser's date column holds a whole Korean date, the widest of a year included (Qt's
// own width showed "26. 12. … 오전 7:04").
TEST(FileChooserTest, TheDateColumnHoldsAWholeKoreanDate) {
    // A default-constructed QLocale is a copy of the current default, kept so that the last line
    // can put it back for later tests.
    const QLocale before;
    // Set before the chooser exists, so that the dialog is built under the Korean locale and the
    // sample date below is written by the same rules.
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    FileChooser chooser;
    QFileDialog* dialog = chooser.dialog;
    ASSERT_NE(dialog, nullptr);
    // The columns belong to the detail view; the list view has no header to measure.
    dialog->setViewMode(QFileDialog::Detail);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* view = dialog->findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    // Month, day and hour all take two digits: 22:58 is written as 오후 10:58, a digit longer than a
    // time such as 오전 7:04.
    const QString widest =
        QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(22, 58)), QLocale::ShortFormat);
    // Shows that the Korean locale is really in force; a 24-hour or English date would make the
    // width check below meaningless.
    EXPECT_TRUE(widest.contains(QStringLiteral("오후"))) << widest.toStdString();
    // Section 3 is the date column, after name, size and type. The text is measured in the view's
    // own font, and the column must exceed it by more than 8 pixels.
    EXPECT_GT(view->header()->sectionSize(3), QFontMetrics(view->font()).horizontalAdvance(widest) + 8);
    dialog->reject();
    QLocale::setDefault(before);
}

// Outside the fixture, so it runs even where the catalogue is not installed. It counts on the
// fixture having removed its translator, since the label must be Qt's untranslated "Cancel".
TEST(QtTranslations, AMissingCatalogueLeavesQtEnglishWithoutAnError) {
    QTemporaryDir empty;
    EXPECT_EQ(VellumarkApp::installQtTranslations(*QCoreApplication::instance(), empty.path()), nullptr);
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

// One failure of each of our own layers: the person reads a plain Korean sentence (the file's
// name, no path, offset or type), and the English detail is in the diagnostics log.
TEST(KoreanDescriptions, EveryLayerNamesTheProblemInKoreanAndLogsTheDetail) {
    QTemporaryDir dir;
    const QString folderNamedLikeAFile = dir.filePath(QStringLiteral("TemplateLibrary.json"));
    // A folder stands where a file is expected, so the name exists but reading it as a regular
    // file must fail.
    ASSERT_TRUE(QDir().mkpath(folderNamedLikeAFile));
    const QString missingPack = dir.filePath(QStringLiteral("설교자료.brackenfoldpack"));
    const QString brokenDataPack = dir.filePath(QStringLiteral("doctrine-pack"));
    ASSERT_TRUE(QDir().mkpath(brokenDataPack));
    QFile manifest(QDir(brokenDataPack).filePath(QStringLiteral("manifest.json")));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    // The comma followed by ] breaks the JSON, so validation fails at the manifest and its message
    // wraps the JSON layer's own sentence.
    manifest.write("{\"schemaVersion\": 1,]");
    manifest.close();

    // The failure is kept as a function and not as a finished text, so that it arises inside the
    // loop below, while that case's log capture is listening.
    struct Case {
        const char* layer;
        std::function<QString()> describe;
        QString korean;
        QString detail;  // a part of what the log holds
    };
    // In each case the two texts differ on purpose: the first case, for example, shows only
    // ‘TemplateLibrary.json’ to the person, while the log must hold the folder's full path.
    const Case cases[] = {
        {"files", [&] { return Files::readRegularFile(folderNamedLikeAFile, 1024).error().description(); },
         QStringLiteral("‘TemplateLibrary.json’ 항목은 일반 파일이 아니어서 열 수 없습니다."),
         QStringLiteral("not a regular file: ") + folderNamedLikeAFile},
        {"files on a full disk",
         [&] { return FileError::fromErrno(dir.filePath(QStringLiteral("Vellumark.json")), ENOSPC).description(); },
         QStringLiteral("‘Vellumark.json’ 파일을 저장할 공간이 부족합니다."), QStringLiteral("no space left: ")},
        {"JSON", [] { return json::parse("{]").error().description(); },
         QStringLiteral("내용이 올바른 JSON 형식이 아닙니다."), QStringLiteral("root: unterminated object at offset 2")},
        {"JSON members",
         [] {
             // A number stands where a string is required. The person sees only the member's name;
             // the place root.name and the two types go to the log.
             return json::ObjectReader(QJsonObject{{QStringLiteral("name"), 3}})
                 .requiredString(QStringLiteral("name"))
                 .error()
                 .description();
         },
         QStringLiteral("‘name’ 항목의 값 형식이 맞지 않습니다."), QStringLiteral("root.name: expected a string, found a number")},
        {"property lists", [] { return propertylist::read("bplist00").error().description(); },
         QStringLiteral("속성 목록 파일의 형식이 올바르지 않거나 파일이 손상되었습니다."), QStringLiteral("property list: ")},
        {"base packs", [&] { return OrvelBaseResourcePack::read(missingPack).error().description(); },
         QStringLiteral("‘설교자료.brackenfoldpack’ 파일을 찾을 수 없습니다."),
         QStringLiteral("file not found: %1: No such file or directory").arg(missingPack)},
        // A pack folder gone while it is imported is named a folder.
        {"data pack folders",
         [&] { return regularFiles(dir.filePath(QStringLiteral("big-good"))).error().description(); },
         QStringLiteral("‘big-good’ 폴더를 찾을 수 없습니다."), QStringLiteral("folder not found: ")},
        {"data packs", [&] { return DataPackValidator(DataPackValidator::coreVersion).validate(brokenDataPack).error().description(); },
         QStringLiteral("자료팩의 manifest.json을 읽지 못했습니다: 내용이 올바른 JSON 형식이 아닙니다."),
         QStringLiteral("malformed manifest")},
        {"calendar",
         [] {
             // The calendar puts its own opening before the error's sentence, so the Korean text
             // has two parts joined by a colon, and the omitted Sunday's date appears only in the
             // log.
             return PagesChurchCalendar::loadErrorMessage(
                 CCCalendarError::invalidData(QStringLiteral("Sunday omitted: 2026-03-01")));
         },
         QStringLiteral("교회력 자료를 준비하지 못했습니다: 교회력 자료가 달력의 규칙에 맞지 않습니다."),
         QStringLiteral("DividaRazaderoRav.CCCalendarError error 0.) Sunday omitted: 2026-03-01")},
        {"network",
         [] {
             // The host's name is given to the error as detail and must not show in the sentence
             // the person reads.
             return Error(HttpTransportError(HttpTransportError::Code::network,
                                             QStringLiteral("Host api.openai.com not found")))
                 .description();
         },
         QStringLiteral("네트워크에 연결하지 못했습니다."), QStringLiteral("Host api.openai.com not found")},
    };
    // The checks are EXPECTs, so one layer's failure does not hide the results of the layers after
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        // A new capture for each case, so that a detail logged by an earlier one cannot satisfy
        // this one. It must exist before describe is called.
        test::DiagnosticsLogCapture log;
        EXPECT_EQ(c.describe(), c.korean);
        EXPECT_TRUE(log.text().contains(c.detail)) << log.text().toStdString();
    }
}

// Qt's widgets take Korean (South Korea) as their locale whatever the session's language, and
// the time category, which Qt's file chooser reads for its "수정한 날짜" column when the program
// starts, names Korean too.
TEST(KoreanLocale, QtsWidgetsAndDialogDatesAreKoreanWhateverTheSessionSays) {
    const QLocale saved;
    // qgetenv returns an empty array both for an unset variable and for an empty one; the optional
    // keeps the two apart, so the end can restore either.
    const std::optional<QByteArray> savedTime =
        qEnvironmentVariableIsSet("LC_TIME") ? std::optional(qgetenv("LC_TIME")) : std::nullopt;
    // Starts from a plain C locale and an English time category, so the Korean results below can
    // come only from useKoreanLocale.
    QLocale::setDefault(QLocale::c());
    qputenv("LC_TIME", "en_US.UTF-8");

    VellumarkApp::useKoreanLocale();
    EXPECT_EQ(QLocale().name(), QStringLiteral("ko_KR"));
    // The month and weekday names come from the locale, while 일 is no format letter and passes
    // through as it stands: 16 December 2025 gives 12월, 16일 and 화요일.
    EXPECT_EQ(QLocale().toString(QDate(2025, 12, 16), QStringLiteral("MMMM d일 dddd")),
              QStringLiteral("12월 16일 화요일"));
    // Read back through QLocale, so that an encoding suffix on the variable's value does not
    // matter to the comparison.
    const QLocale dates(QString::fromLatin1(qgetenv("LC_TIME")));
    EXPECT_EQ(dates.name(), QStringLiteral("ko_KR"));

    // Both settings belong to the whole process and would otherwise carry over into later tests.
    QLocale::setDefault(saved);
    if (savedTime)
        qputenv("LC_TIME", *savedTime);
    else
        qunsetenv("LC_TIME");
}

}  // namespace
}  // namespace vm
