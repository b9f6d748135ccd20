#pragma once

// The program's whole window as a person meets it, for walking it by keyboard: made in the
// palette a test asks for, under the program's style, over a library of templates and, when
// asked, with the worship materials' data installed.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QThreadPool>
#include <QTimeZone>

#include "Vellumark/app/WorkspaceWindow.h"
#include "Vellumark/calendar/HeaderBibleReading.h"
#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/common/views/WorkspaceStatusBar.h"
#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "Vellumark/templates/TemplateLibraryStore.h"
#include "Vellumark/templates/views/TemplateLibraryView.h"
#include "platform/core/Files.h"
#include "platform/desktop/SystemEvents.h"
#include "suitekit/OrvelBaseResourcePack.h"
#include "tests/Vellumark/sermon/SermonTestSupport.h"
#include "tests/support/FocusWalk.h"
#include "tests/support/TestServices.h"
#include "platform/core/BackgroundThreads.h"

namespace vm::test {

// How many templates the library holds: more than the card column builds before it scrolls.
constexpr int kWindowTemplates = 12;

// A library of two folders, the first with its templates, in the person's data folder.
inline void writeWindowLibrary(const QString& root) {
    const QDateTime created(QDate(2025, 3, 1), QTime(9, 30), QTimeZone::utc());
    StoredPasteboardItem item;
    item.dataByType.insert(QStringLiteral("public.utf8-plain-text"), QByteArrayLiteral("주일 광고"));
    QList<SavedTemplate> templates;
    for (int i = 1; i <= kWindowTemplates; ++i) {
        const QString name = QStringLiteral("광고 %1").arg(i);
        templates << SavedTemplate{QUuid::createUuid(), name, name + QStringLiteral(" 미리보기"), {item}, created};
    }
    const QList<TemplateFolder> folders{{QUuid::createUuid(), QStringLiteral("주일"), templates},
                                        {QUuid::createUuid(), QStringLiteral("수요"), {}}};
    const QString path = TemplateLibraryStore::libraryPath(root + QStringLiteral("/data/Vellumark"));
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(Files::writeAtomically(path, TemplateLibraryCodec::encode(folders, created).value()));
}

// A Bible in one translation: every verse the header may show, 창세기 1 and 요한복음 3 whole.
inline QByteArray windowBible(const QString& translation) {
    QMap<QString, QMap<QString, QJsonObject>> books;  // book, chapter, verses
    const auto add = [&](const QString& book, int chapter, int verse) {
        books[book][QString::number(chapter)].insert(
            QString::number(verse), QStringLiteral("%1 %2 %3장 %4절 말씀").arg(translation, book).arg(chapter).arg(verse));
    };
    for (const QString& reference : headerBibleVerseReferences()) {
        const QString book = reference.section(u' ', 0, -2);
        const QString place = reference.section(u' ', -1);
        add(book, place.section(u':', 0, 0).toInt(), place.section(u':', 1).toInt());
    }
    for (int verse = 1; verse <= 31; ++verse) add(QStringLiteral("창세기"), 1, verse);
    for (int verse = 1; verse <= 36; ++verse) add(QStringLiteral("요한복음"), 3, verse);
    QJsonArray bookList;
    qint64 total = 0;
    for (auto book = books.cbegin(); book != books.cend(); ++book) {
        QJsonObject chapters;
        qint64 verses = 0;
        for (auto chapter = book->cbegin(); chapter != book->cend(); ++chapter) {
            chapters.insert(chapter.key(), chapter.value());
            verses += chapter.value().size();
        }
        // The short names people type ("요3:16"); the others go by their whole names.
        static const QHash<QString, QString> shortNames{{QStringLiteral("요한복음"), QStringLiteral("요")},
                                                        {QStringLiteral("요한일서"), QStringLiteral("요일")}};
        const QString shortName = shortNames.value(book.key(), book.key());
        bookList.append(test::book(book.key(), shortName, chapters, verses));
        total += verses;
    }
    return jsonBytes(bible(translation, bookList, total));
}

// An installed base pack with that Bible in 개역한글 and in the NIV, hymns 1 to 30 and one
// responsive reading, as the worship materials and the header read them at start.
inline void writeWindowSermonData(const QString& root) {
    const QString packs = root + QStringLiteral("/data/Vellumark/") + OrvelBaseResourcePack::kRootFolderName;
    const QString id = QStringLiteral("0A1B2C3D-4E5F-4061-8728-393A4B5C6D7E");
    ASSERT_TRUE(QDir().mkpath(packs + u'/' + id));
    ASSERT_TRUE(Files::writeAtomically(packs + QStringLiteral("/active"), id.toUtf8()));
    QList<qint64> hymns;
    for (int number = 1; number <= 30; ++number) hymns << number;
    const QString pack = packs + u'/' + id + u'/';
    ASSERT_TRUE(Files::writeAtomically(pack + QStringLiteral("BibleKoreanRevised.json"), windowBible(QStringLiteral("개역한글"))));
    ASSERT_TRUE(Files::writeAtomically(pack + QStringLiteral("BibleNIV.json"), windowBible(QStringLiteral("NIV"))));
    ASSERT_TRUE(Files::writeAtomically(pack + QStringLiteral("Hymns.json"), hymnsJson(hymns)));
    ASSERT_TRUE(Files::writeAtomically(pack + QStringLiteral("ResponsiveReadings.json"), readingsJson({1})));
}

// The window at its default size, shown, its start's work done.
class KeyboardWindow {
public:
    explicit KeyboardWindow(const QPalette& palette,
                            std::function<void(const QString& root)> beforeStart = writeWindowLibrary)
        : look(palette), t(TestServices::Options{false, {}, std::move(beforeStart)}) {
        t.preferences().setBool(ShellState::hideOnboardingWhenAccessibleKey, true);
        window = std::make_unique<WorkspaceWindow>(t.services(), notifications, events);
        window->show();
        settle();
    }
    virtual ~KeyboardWindow() {
        window.reset();
        vm::backgroundThreads()->waitForDone();
    }

    // What the main queue, the thread pool (a pack read) and the event loop hold, until none of
    // them has more.
    void settle() {
        for (int round = 0; round < 50; ++round) {
            vm::backgroundThreads()->waitForDone();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
            if (t.queue().runUntilIdle() == 0) return;
        }
    }
    MainSession& session() { return window->contentView()->session(); }
    QWidget* header() { return window->findChild<QWidget*>(viewParts::kWindowHeaderName); }
    // Shows a mode as a person does, by its button in the header: the mode's screen may be made
    // only then.
    void showMode(MainMode mode) {
        window->contentView()->navigation()->button(mode)->click();
        settle();
    }
    // The screen of a kind, while it is shown.
    template <class Screen>
    Screen* shown() {
        for (Screen* screen : window->findChildren<Screen*>())
            if (screen->isVisible()) return screen;
        return nullptr;
    }
    // The window active again, as the window manager makes it when a sheet or a chooser over it
    // closes: Qt gives the focus to the control the window holds it for.
    void activateAgain() {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
    }
    // A key pressed on whatever has the focus, and what it starts run to its end.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focused = QApplication::focusWidget();
        EXPECT_NE(focused, nullptr);
        if (!focused) return;
        QTest::keyClick(focused, key, modifiers);
        settle();
    }
    // Text typed key by key into whatever has the focus, Hangul included.
    void type(const QString& text) {
        for (const QChar character : text) {
            QWidget* focused = QApplication::focusWidget();
            if (!focused) return;
            QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
            QCoreApplication::sendEvent(focused, &down);
            QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
            QCoreApplication::sendEvent(focused, &up);
        }
        settle();
    }
    // Tab from the header's first stop round the whole window, keeping a picture of each stop
    // under `picturesPrefix` when it is given. The templates screen's title row, and the search
    // field just under it, read with the header, before the sidebar beside them.
    FocusWalk walkWindow(const QString& picturesPrefix = {}) {
        ContentView& view = *window->contentView();
        FocusWalkOptions options;
        options.regions = {header(), view.workspace(), view.statusBar()};
        if (auto* templates = shown<TemplateLibraryView>()) {
            options.regions.insert(1, templates->saveButton());
            options.regions.insert(2, templates->searchBar());
        }
        options.picturesPrefix = picturesPrefix;
        const QList<QWidget*> first = viewParts::tabStops(header());
        EXPECT_FALSE(first.isEmpty());
        return first.isEmpty() ? FocusWalk{} : walkTabOrder(window.get(), first.first(), options);
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    // The focused control's name, for a failure message.
    static std::string focusedName() {
        return focused() ? focusWalkName(focused()).toStdString() : std::string("nothing");
    }

    ProgramLook look;
    TestServices t;
    NotificationCenter notifications;
    ManualSystemEvents events;
    std::unique_ptr<WorkspaceWindow> window;
};

}  // namespace vm::test
