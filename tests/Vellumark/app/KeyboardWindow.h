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

// An installed base pack with a Bible of two books (요한복음 3 among them), hymns 1 to 30 and
// one responsive reading, as the worship materials read it at start.
inline void writeWindowSermonData(const QString& root) {
    const QString packs = root + QStringLiteral("/data/Vellumark/") + OrvelBaseResourcePack::kRootFolderName;
    const QString id = QStringLiteral("0A1B2C3D-4E5F-4061-8728-393A4B5C6D7E");
    ASSERT_TRUE(QDir().mkpath(packs + u'/' + id));
    ASSERT_TRUE(Files::writeAtomically(packs + QStringLiteral("/active"), id.toUtf8()));
    QJsonObject john;
    for (int verse = 1; verse <= 36; ++verse)
        john.insert(QString::number(verse), QStringLiteral("요한복음 3장 %1절 말씀").arg(verse));
    QJsonObject genesis;
    for (int verse = 1; verse <= 31; ++verse)
        genesis.insert(QString::number(verse), QStringLiteral("창세기 1장 %1절 말씀").arg(verse));
    const QJsonArray books{book(QStringLiteral("창세기"), QStringLiteral("창"), {{QStringLiteral("1"), genesis}}, 31),
                           book(QStringLiteral("요한복음"), QStringLiteral("요"), {{QStringLiteral("3"), john}}, 36)};
    QList<qint64> hymns;
    for (int number = 1; number <= 30; ++number) hymns << number;
    const QString pack = packs + u'/' + id + u'/';
    ASSERT_TRUE(Files::writeAtomically(pack + QStringLiteral("BibleKoreanRevised.json"),
                                       jsonBytes(bible(QStringLiteral("개역한글"), books, 67))));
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
        QThreadPool::globalInstance()->waitForDone();
    }

    // What the main queue, the thread pool (a pack read) and the event loop hold, until none of
    // them has more.
    void settle() {
        for (int round = 0; round < 50; ++round) {
            QThreadPool::globalInstance()->waitForDone();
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
    // under `picturesPrefix` when it is given. The templates screen's title row reads with the
    // header, before the sidebar beside it.
    FocusWalk walkWindow(const QString& picturesPrefix = {}) {
        ContentView& view = *window->contentView();
        FocusWalkOptions options;
        options.regions = {header(), view.workspace(), view.statusBar()};
        if (auto* templates = shown<TemplateLibraryView>()) options.regions.insert(1, templates->saveButton());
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
