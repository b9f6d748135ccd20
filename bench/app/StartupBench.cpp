// The whole workspace window as the program starts it, timed the way a person feels it: from an
// event to the changed pixels. Start-up with empty stores and its first paint; the window's own
// share of the start to the list of 10,000 templates shown; the first search keystroke typed at
// the first frame, to the right list shown; edits of that library; the first search of a common
// word in a newly started reader over a 45 MB pack, to its results shown; and the first show of
// each mode and sheet, of the comparison of editions and of a long paragraph.
//
// What a person waits for the first time is timed the first time: a first show runs in a
// process of its own, this executable started again for that one measurement (as the start-up
// benchmark starts the program), so no font, glyph or heap of an earlier run makes it look
// quicker; a benchmark whose iterations run in one window also reports its first iteration on
// its own (`firstMs`). Run with repetitions, each benchmark adds a `_max` row beside the mean
// and the median: its `longestStallMs` is the longest stall of all of them.

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <poll.h>
#include <unistd.h>
#include <ctime>

#if defined(VELLUMARK_BENCH_XCB)
#include <xcb/xcb.h>
#endif

#include "DoctrineDisciplineUI/views/DoctrineDisciplineView.h"
#include "DoctrineDisciplineUI/views/DoctrineReaderScreen.h"
#include "DoctrineDisciplineUI/views/DoctrineTableOfContentsView.h"
#include "DoctrineDisciplineUI/views/DoctrineReaderTabScreens.h"
#include "Vellumark/app/ContentView.h"
#include "Vellumark/app/MainSession.h"
#include "Vellumark/app/WorkspaceWindow.h"
#include "Vellumark/calendar/views/HeaderNavigation.h"
#include "Vellumark/doctrine/PagesDoctrineDisciplineIntegration.h"
#include "Vellumark/pages/AppServices.h"
#include "Vellumark/templates/TemplateLibraryRules.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "Vellumark/templates/TemplateLibraryStore.h"
#include "Vellumark/common/views/LazyColumn.h"
#include "Vellumark/templates/views/TemplateCardView.h"
#include "bench/BenchmarkMain.h"
#include "bench/doctrinecore/BenchPack.h"
#include "bench/templates/BenchLibrary.h"
#include "doctrinecore/DataPackStore.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/desktop/SystemEvents.h"
#include "platform/simulated/SimulatedDesktop.h"
#include "platform/core/BackgroundThreads.h"

namespace {

// Seconds since this process started, from its start time in /proc and the boot-time clock.
double secondsSinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20) return -1;
    const double started = fields.at(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9 - started;
}

// The program's window over the simulated desktop, its folders under `root`, on the real clock,
// event loop and thread pool.
struct Workspace {
    std::unique_ptr<vm::AppServices> services;
    vm::NotificationCenter notifications;
    vm::ManualSystemEvents events;
    std::unique_ptr<vm::WorkspaceWindow> window;

    explicit Workspace(const QString& root, std::unique_ptr<vm::PreferenceStore> preferences = nullptr) {
        auto queue = std::make_unique<vm::QtMainQueue>();
        auto pasteboard = std::make_shared<vm::InMemoryPasteboard>(*queue);
        auto desktop = std::make_shared<vm::SimulatedDesktop>(*queue, 1);
        vm::DesktopServices desktopServices;
        desktopServices.accessibility = desktop.get();
        desktopServices.workspace = desktop.get();
        desktopServices.keyEvents = desktop.get();
        desktopServices.pasteboard = pasteboard.get();
        desktopServices.owned = {pasteboard, desktop};
        auto context =
            vm::ProcessContext::fixed({}, {QStringLiteral("vellumark")}, root + QStringLiteral("/tmp"),
                                      root + QStringLiteral("/config"), root + QStringLiteral("/data"));
        services = vm::AppServices::make(std::make_unique<vm::SystemClock>(), std::move(queue), std::move(context),
                                         std::move(desktopServices), std::move(preferences));
        window = std::make_unique<vm::WorkspaceWindow>(*services, notifications, events);
    }
    ~Workspace() {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <class T>
    T* find(const QString& name) const {
        return window->findChild<T*>(name);
    }
};

// Past the first start: no onboarding over the window.
std::unique_ptr<vm::PreferenceStore> startedBefore() {
    auto preferences = vm::PreferenceStore::inMemory();
    preferences->setBool(QStringLiteral("Vellumark.hideOnboardingWhenAccessible"), true);
    return preferences;
}

// Notes when `widget` is painted while `shown` holds: the pixels a person sees have changed.
class ShownWatch : public QObject {
public:
    ShownWatch(QWidget* widget, std::function<bool()> shown, const QElapsedTimer* clock = nullptr)
        : m_shown(std::move(shown)), m_clock(clock) {
        widget->installEventFilter(this);
    }
    bool seen = false;
    double seenAtMs = -1;  // on `clock`

    // Any widget named `name` that is painted while `shown` holds: widgets not made yet, such as
    // the rows of results to come.
    ShownWatch(const QString& name, std::function<bool()> shown) : m_shown(std::move(shown)), m_name(name) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen && (m_name.isEmpty() || watched->objectName() == m_name) &&
            m_shown()) {
            seen = true;
            if (m_clock) seenAtMs = double(m_clock->nsecsElapsed()) / 1e6;
        }
        return false;
    }

private:
    std::function<bool()> m_shown;
    const QElapsedTimer* m_clock = nullptr;
    QString m_name;
};

// Runs the event loop, as the program's does, until `widget` is painted while `shown` holds;
// false when that took more than a minute.
bool untilSeen(const ShownWatch& watch) {
    QElapsedTimer waited;
    waited.start();
    while (!watch.seen && waited.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return watch.seen;
}
bool untilShown(QWidget* widget, std::function<bool()> shown = [] { return true; }) {
    return untilSeen(ShownWatch(widget, std::move(shown)));
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The largest of the repetitions' values: the `_max` row beside their mean and median, where
// `longestStallMs` is the longest stall of them all.
double longest(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

void openAndPaint(const QString& root, bool reportFromProcessStart, benchmark::State* state) {
    Workspace workspace(root);
    workspace.window->show();
    const QPixmap painted = workspace.window->grab();
    benchmark::DoNotOptimize(painted);
    if (reportFromProcessStart && state)
        state->counters["process_start_to_first_paint_s"] = secondsSinceProcessStart();
}

void BM_WorkspaceWindowFirstPaint(benchmark::State& state) {
    static bool first = true;
    QTemporaryDir dir;
    for (auto _ : state) {
        openAndPaint(dir.path(), first, &state);
        first = false;
    }
}
BENCHMARK(BM_WorkspaceWindowFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5)->ComputeStatistics("max", longest);

// The folders of a program that has saved 10,000 templates.
struct SavedLibrary {
    QTemporaryDir dir;
    QList<vm::TemplateFolder> folders = vm::bench::tenThousandTemplates(true);
    bool written = false;

    SavedLibrary() {
        vm::TemplateLibraryStore store(
            vm::TemplateLibraryStore::libraryPath(dir.path() + QStringLiteral("/data/Vellumark")),
            vm::TemplateLibraryFileAccess::live());
        (void)store.load();
        written = store.save(folders).has_value();
    }
    // How many templates a search lists.
    qsizetype listedFor(const QString& search) const {
        vm::TemplateLibraryState state;
        state.setFolders(folders);
        state.setTemplateSearchText(search);
        return vm::TemplateLibraryRules::visibleTemplateEntries(state).size();
    }
};

const SavedLibrary& savedLibrary() {
    static const SavedLibrary library;
    return library;
}

// The window's own share of the start: from its making, in a process that has made it before
// (its application object, platform, fonts, style and heap warm), to the list of 10,000
// templates on screen, the library read from its file on the window's appearance and the list
// in place of "라이브러리를 읽는 중입니다". No target: the start as a person feels it, from the
// exec, is `BM_ProgramStartToTemplateList` (vellumark_start_bench). `firstFrameMs` is the median
// time to the first frame.
void BM_WindowMadeToTemplateListInWarmProcess(benchmark::State& state) {
    const SavedLibrary& library = savedLibrary();
    if (!library.written) return state.SkipWithError("no library written");
    std::vector<double> firstFrames;
    for (auto _ : state) {
        state.PauseTiming();
        auto preferences = startedBefore();
        QElapsedTimer launched;
        state.ResumeTiming();

        launched.start();
        auto workspace = std::make_unique<Workspace>(library.dir.path(), std::move(preferences));
        auto* list = workspace->find<vm::LazyColumn>(QStringLiteral("templateCardList"));
        if (!list) return state.SkipWithError("no templates screen");
        ShownWatch firstFrame(workspace->window->contentView(), [] { return true; }, &launched);
        workspace->window->show();
        const bool shown =
            untilShown(list->viewport(), [&] { return list->isVisible() && list->count() == 10'000; });

        state.PauseTiming();
        if (!shown) return state.SkipWithError("the list never came");
        firstFrames.push_back(firstFrame.seenAtMs);
        workspace.reset();
        state.ResumeTiming();
    }
    state.counters["firstFrameMs"] = median(firstFrames);
}
BENCHMARK(BM_WindowMadeToTemplateListInWarmProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9)
    ->ComputeStatistics("max", longest);

// The first keystroke in the templates search, typed as soon as the window's first frame is on
// screen, with 10,000 templates in the library file: the window starts as the program starts it
// and the key is queued as the window system's is, behind whatever the start-up left to do (the
// library's read among it). Timed from the key to the right list on screen, every template that
// holds "성" and no other (target: under 2× the reference workload). Each key is typed in a window
// of its own; `firstMs` is the first of them, the first in the process.
void BM_FirstSearchKeystrokeAfterStart(benchmark::State& state) {
    const SavedLibrary& library = savedLibrary();
    if (!library.written) return state.SkipWithError("no library written");
    // "성" is in about one preview in ten, so every text is searched and the list is built anew.
    static const QString key = QStringLiteral("성");
    const qsizetype expected = library.listedFor(key);
    std::optional<double> first;
    for (auto _ : state) {
        state.PauseTiming();
        auto workspace = std::make_unique<Workspace>(library.dir.path(), startedBefore());
        auto* field = workspace->find<QLineEdit>(QStringLiteral("templateSearchField"));
        auto* list = workspace->find<vm::LazyColumn>(QStringLiteral("templateCardList"));
        if (!field || !list) return state.SkipWithError("no templates screen");
        workspace->window->show();
        if (!untilShown(workspace->window->contentView())) return state.SkipWithError("no first frame");
        field->setFocus();
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, key));
        const bool shown = untilShown(list->viewport(), [&] { return list->isVisible() && list->count() == expected; });
        if (!first) first = double(clock.nsecsElapsed()) / 1e6;

        state.PauseTiming();
        if (!shown) return state.SkipWithError("the right list never came");
        workspace.reset();
        state.ResumeTiming();
    }
    state.counters["listed"] = double(expected);
    state.counters["firstMs"] = first.value_or(0);
}
BENCHMARK(BM_FirstSearchKeystrokeAfterStart)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9)
    ->ComputeStatistics("max", longest);

// The longest the main thread went without answering, as the window system and the person's
// other programs meet it: from the moment this is made until longestMs().
//
// On an X server, a connection of its own asks the process, every 2 ms, for the targets of the
// CLIPBOARD it owns: Qt answers on the main thread, and the answer also waits for the X server's
// own work meanwhile (mapping a new window, drawing the frame just sent), which a person waits for
// too. Elsewhere (no X server, or the clipboard taken by another program), a thread posts a ping
// to the main thread every millisecond. The event dispatcher's own awake and about-to-block
// signals cannot tell it, as work dispatched after the about-to-block signal would go unseen.
class WindowStalls {
public:
    WindowStalls() {
#if defined(VELLUMARK_BENCH_XCB)
        if (timeRoundTrips()) {
            m_prober = std::jthread([this](std::stop_token stop) { askForTargets(stop); });
            return;
        }
#endif
        m_prober = std::jthread([this](std::stop_token stop) { ping(stop); });
    }
    // Whether stalls are timed by round trips to the X server here (else by pings).
    static bool timeRoundTrips() {
#if defined(VELLUMARK_BENCH_XCB)
        return QGuiApplication::platformName() == QLatin1String("xcb") && ownsClipboard();
#else
        return false;
#endif
    }
    // Stops asking and answers the last pings first.
    double longestMs() {
        m_prober.request_stop();
        m_prober.join();
        QCoreApplication::sendPostedEvents(&m_context);
        return m_longest;
    }

private:
    void note(double ms) {
        std::lock_guard lock(m_mutex);
        if (ms > m_longest) m_longest = ms;
    }

    void ping(std::stop_token stop) {
        while (!stop.stop_requested()) {
            QElapsedTimer sent;
            sent.start();
            QMetaObject::invokeMethod(
                &m_context, [this, sent] { note(double(sent.nsecsElapsed()) / 1e6); }, Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

#if defined(VELLUMARK_BENCH_XCB)
    // The process owns the CLIPBOARD, so that a request for its targets reaches the main thread.
    static bool ownsClipboard() {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard->ownsClipboard()) clipboard->setText(QStringLiteral("vellumark stall probe"));
        return clipboard->ownsClipboard();
    }

    static xcb_atom_t atom(xcb_connection_t* c, const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    void askForTargets(std::stop_token stop) {
        using Clock = std::chrono::steady_clock;
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return ping(stop);
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t clipboard = atom(c, "CLIPBOARD");
        const xcb_atom_t targets = atom(c, "TARGETS");
        const xcb_atom_t property = atom(c, "VELLUMARK_STALL_PROBE");
        pollfd readable{xcb_get_file_descriptor(c), POLLIN, 0};
        while (!stop.stop_requested() && !xcb_connection_has_error(c)) {
            const Clock::time_point sent = Clock::now();
            xcb_convert_selection(c, window, clipboard, targets, property, XCB_CURRENT_TIME);
            xcb_flush(c);
            bool answered = false;
            while (!answered && !stop.stop_requested() && !xcb_connection_has_error(c)) {
                while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                    answered |= (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
                    std::free(event);
                }
                if (!answered) ::poll(&readable, 1, 1);
            }
            // A request still waiting when the probe stops counts for as long as it waited.
            note(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            xcb_delete_property(c, window, property);
            std::this_thread::sleep_until(sent + std::chrono::milliseconds(2));
        }
        xcb_disconnect(c);
    }
#endif

    QObject m_context;
    std::mutex m_mutex;
    double m_longest = 0;
    std::jthread m_prober;
};

// A left click on `widget` at `at` (its middle by default), queued as the window system's is.
void postClick(QWidget* widget, std::optional<QPointF> where = std::nullopt) {
    const QPointF at = where.value_or(QRectF(widget->rect()).center());
    const QPointF global = widget->mapToGlobal(at);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(widget, new QMouseEvent(type, at, global, Qt::LeftButton,
                                                            type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                             : Qt::NoButton,
                                                            Qt::NoModifier));
}

// Runs the event loop until `done` holds; false after a minute.
bool until(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return done();
}

// The whole window over a saved library of 10,000 templates, its list on screen and its file's
// work done, for timing edits as a person makes them.
struct EditedLibrary {
    QTemporaryDir dir;
    std::unique_ptr<Workspace> workspace;
    vm::LazyColumn* list = nullptr;
    QLabel* status = nullptr;
    const char* failure = nullptr;

    EditedLibrary() {
        vm::TemplateLibraryStore store(
            vm::TemplateLibraryStore::libraryPath(dir.path() + QStringLiteral("/data/Vellumark")),
            vm::TemplateLibraryFileAccess::live());
        if (!store.load() || !store.save(savedLibrary().folders)) {
            failure = "no library written";
            return;
        }
        workspace = std::make_unique<Workspace>(dir.path(), startedBefore());
        list = workspace->find<vm::LazyColumn>(QStringLiteral("templateCardList"));
        status = workspace->find<QLabel>(QStringLiteral("workspace-status"));
        if (!list || !status) {
            failure = "no templates screen";
            return;
        }
        workspace->window->show();
        if (!untilShown(list->viewport(), [&] { return list->isVisible() && list->count() == 10'000; })) {
            failure = "the list never came";
            return;
        }
        // The folders' texts are folded ahead while the person looks at the library.
        settle();
    }
    vm::TemplateLibraryController& controller() {
        return workspace->window->contentView()->session().templateLibraryController;
    }
    // Every save written and answered, the folding ahead done, the old widgets gone.
    void settle() {
        (void)until([&] { return !controller().hasLibraryJobs(); });
        vm::backgroundThreads()->waitForDone();
        (void)until([&] { return controller().searchTextsAreFolded(); });
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs `act` (which queues the person's last click or choice) and times it to `line` painted in
    // the status bar; `longestStall` takes the longest the main thread went without answering.
    bool timed(const std::function<void()>& act, const QString& line, double& longestStall) {
        WindowStalls stalls;
        act();
        const bool shown = untilSeen(ShownWatch(status, [&] { return status->text().startsWith(line); }));
        longestStall = std::max(longestStall, stalls.longestMs());
        return shown;
    }
};

// Edits on 10,000 templates in the whole window, from the person's confirming click or choice to
// the status bar's line painted, the save on its own thread included (target: under 3× the
// reference workload): "새 폴더" → a name → "만들기"; and a template moved to another folder
// through its card's "다른 폴더로 이동". `longestStallMs` is the longest the window took to answer
// from the click to that line painted (WindowStalls; target: under 50 ms). The edits run one after
// the other in one window; `firstMs` is the first of them.
void BM_EditOnTenThousandTemplates(benchmark::State& state) {
    EditedLibrary library;
    if (library.failure) return state.SkipWithError(library.failure);
    Workspace& workspace = *library.workspace;
    auto* newFolder = workspace.find<QAbstractButton>(QStringLiteral("newTemplateFolderButton"));
    if (!newFolder) return state.SkipWithError("no templates screen");
    const bool moves = state.range(0) == 1;

    double longestStall = 0;
    int edits = 0;
    std::optional<double> first;
    for (auto _ : state) {
        state.PauseTiming();
        std::function<void()> act;
        QString line;
        if (moves) {
            // The first card's template goes to the next folder but one; the list keeps its place.
            QPointer<vm::TemplateCard> card;
            (void)until([&] {
                const auto rows = library.list->builtRows();
                card = rows.isEmpty() ? nullptr : qobject_cast<vm::TemplateCard*>(rows.first().second);
                return card != nullptr;
            });
            QAction* item = nullptr;
            for (QAction* action : card ? card->manageMenu()->actions() : QList<QAction*>())
                if (action->objectName() == QLatin1String("moveTemplateItem")) item = action;
            // Its folder items are made as it opens.
            if (item) Q_EMIT item->menu()->aboutToShow();
            if (!item || item->menu()->actions().size() < 2) return state.SkipWithError("no move menu");
            QAction* target = item->menu()->actions()[1];
            act = [target] { QMetaObject::invokeMethod(target, &QAction::trigger, Qt::QueuedConnection); };
            line = QStringLiteral("✅ 템플릿을 다른 폴더로 이동했습니다.");
            // The same line again: it is painted anew only once it was gone.
            library.controller().focusTemplateSearch();
        } else {
            const QString name = QStringLiteral("새 폴더 %1").arg(++edits);
            newFolder->click();
            QDialog* dialog = nullptr;
            QLineEdit* field = nullptr;
            QPushButton* confirm = nullptr;
            const bool asked = until([&] {
                dialog = workspace.window->findChild<QDialog*>(QStringLiteral("showNewFolderDialog"));
                if (!dialog || !dialog->isVisible()) return false;
                field = dialog->findChild<QLineEdit*>(QStringLiteral("alertNameField"));
                confirm = dialog->findChild<QPushButton*>(QStringLiteral("confirmButton"));
                return field && confirm;
            });
            if (!asked) return state.SkipWithError("no name asked");
            field->setText(name);
            act = [confirm] { postClick(confirm); };
            line = QStringLiteral("📁 ") + name;
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        const bool shown = library.timed(act, line, longestStall);
        if (!first) first = double(clock.nsecsElapsed()) / 1e6;

        state.PauseTiming();
        if (!shown) return state.SkipWithError("the status line never came");
        library.settle();
        state.ResumeTiming();
    }
    state.counters["longestStallMs"] = longestStall;
    state.counters["firstMs"] = first.value_or(0);
}
BENCHMARK(BM_EditOnTenThousandTemplates)
    ->ArgName("move")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->ComputeStatistics("max", longest);

constexpr qsizetype kLongParagraph = 300'000;

// The support folder of a program with the rule-book pack of 45 MB installed; with
// `longParagraph`, the pack whose second article of the newest edition opens with a paragraph of
// 300,000 characters.
struct InstalledLargePack {
    QTemporaryDir dir;
    bool installed = false;

    explicit InstalledLargePack(bool longParagraph = false) {
        const QString version = longParagraph ? QStringLiteral("2024.2") : QStringLiteral("2024.1");
        const QString pack = dir.path() + QStringLiteral("/pack");
        vm::DoctrineCorpus corpus = vm::bench::ruleBook(6650, version);
        if (longParagraph) corpus = vm::bench::withLongParagraph(std::move(corpus), kLongParagraph);
        vm::bench::writePack(pack, corpus, version);
        vm::DataPackStore store(dir.path() + QStringLiteral("/data/Vellumark/") +
                                    vm::PagesDoctrineDisciplineIntegration::kStoreFolderName,
                                vm::DataPackValidator(vm::DataPackValidator::coreVersion));
        installed = store.installValidatedPack(pack).has_value();
    }
};

// A newly started program over the folders at `root` (a pack installed there), its reader open
// on `tab` as a person finds it: the edition chosen and its first unit open, nothing searched yet.
struct ReaderWithLargePack {
    std::unique_ptr<Workspace> workspace;
    vm::DoctrineDisciplineView* reader = nullptr;
    vm::SearchScreen* search = nullptr;
    const char* failure = nullptr;

    explicit ReaderWithLargePack(const QString& root, vm::DoctrineReaderTab tab = vm::DoctrineReaderTab::search) {
        workspace = std::make_unique<Workspace>(root, startedBefore());
        workspace->window->show();
        workspace->window->contentView()->session().shell.setMode(vm::MainMode::doctrineDiscipline);
        reader = workspace->find<vm::DoctrineDisciplineView>(QString());
        if (!reader) {
            failure = "no reader";
            return;
        }
        const auto ready = [this] { return reader->model().selectedEditionID() && reader->model().currentUnit(); };
        if (!until(ready)) {
            failure = "the pack was not read";
            return;
        }
        search = reader->searchScreen();
        reader->model().setTab(tab);
        if (tab == vm::DoctrineReaderTab::search && !until([this] { return search->isVisible(); }))
            failure = "no search screen";
        QCoreApplication::processEvents();
    }
};

// The first search of a newly started reader, of "교회", which nearly every article holds, in the
// pack's newest edition: from Return in the search field to its results on screen, the first of
// the 300 drawn (target: under 2× the reference workload). `longestStallMs` is the longest the
// window took to answer meanwhile (WindowStalls; target: under 50 ms). Each search is in a reader
// of its own; `firstMs` is the first of them, the first in the process.
void BM_ReaderFirstCommonWordSearchShown(benchmark::State& state) {
    static const InstalledLargePack pack;
    const QString count = QStringLiteral("검색 결과 %1개").arg(vm::DoctrineDisciplineModel::kSearchLimit);
    double longestStall = 0;
    std::optional<double> first;
    for (auto _ : state) {
        state.PauseTiming();
        if (!pack.installed) return state.SkipWithError("the pack was not installed");
        auto reader = std::make_unique<ReaderWithLargePack>(pack.dir.path());
        if (reader->failure) return state.SkipWithError(reader->failure);
        vm::DoctrineDisciplineModel& model = reader->reader->model();
        QLineEdit* field = reader->search->queryField();
        field->setText(QStringLiteral("교회"));
        field->setFocus();
        QCoreApplication::processEvents();
        state.ResumeTiming();

        WindowStalls stalls;
        QElapsedTimer clock;
        clock.start();
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        // The pixels change where a result's excerpt is drawn.
        const bool shown = untilSeen(ShownWatch(QStringLiteral("doctrine.searchExcerpt"), [&] {
            return !model.isSearching() && model.searchResults().size() == vm::DoctrineDisciplineModel::kSearchLimit &&
                   reader->search->countLine()->text() == count;
        }));
        if (!first) first = double(clock.nsecsElapsed()) / 1e6;
        longestStall = std::max(longestStall, stalls.longestMs());

        state.PauseTiming();
        if (!shown) return state.SkipWithError("the results never came");
        reader.reset();
        vm::backgroundThreads()->waitForDone();
        state.ResumeTiming();
    }
    state.counters["longestStallMs"] = longestStall;
    state.counters["firstMs"] = first.value_or(0);
}
BENCHMARK(BM_ReaderFirstCommonWordSearchShown)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9)
    ->ComputeStatistics("max", longest);

// ---- First shows, each in a process of its own -----------------------------------------------

// What one measurement in a process of its own found: figures by name, or why there are none.
struct Report {
    std::map<std::string, double> figures;
    std::string failure;

    static Report failed(std::string why) { return {{}, std::move(why)}; }
    double operator[](const std::string& name) const {
        const auto found = figures.find(name);
        return found == figures.end() ? 0 : found->second;
    }
};

// The argument that makes this executable take one measurement and end:
// `--vellumark-fresh-process <measurement> <argument> <folders>`.
constexpr char kFreshProcess[] = "--vellumark-fresh-process";

// Starts this executable again to take `measurement` with `argument` over the folders at `root`,
// and reads its report. The new process inherits the display and the platform.
Report inFreshProcess(const QString& measurement, int argument, const QString& root) {
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QString::fromLatin1(kFreshProcess), measurement, QString::number(argument), root});
    // What the program logs is not what is timed.
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start();
    if (!child.waitForFinished(300'000)) {
        child.kill();
        child.waitForFinished();
        return Report::failed("the measuring process did not end");
    }
    Report report;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 3 && words[0] == "figure") report.figures[words[1].toStdString()] = words[2].toDouble();
        if (line.startsWith("failure ")) report.failure = line.mid(8).toStdString();
    }
    if (report.figures.empty() && report.failure.empty())
        report.failure = "the measuring process reported nothing";
    return report;
}

// A measurement's report on the standard output, for the process that started this one.
int reportAndEnd(const Report& report) {
    if (!report.failure.empty()) std::printf("failure %s\n", report.failure.c_str());
    for (const auto& [name, value] : report.figures) std::printf("figure %s %.3f\n", name.c_str(), value);
    std::fflush(stdout);
    return report.failure.empty() ? 0 : 1;
}

// "개정 비교" opened in this newly started process's reader over the 45 MB pack at `root`, which
// compares 6,650 pairs of articles: from the click on the tab to its first row painted (`ms`), or,
// `whole`, to the whole list on screen, its count final and the progress gone; then a step to the
// next row (`nextRowMs`) and a change of the kind of change shown (`filterMs`), each from the
// queued click or choice to its row painted.
Report measureCompareTab(const QString& root, bool whole) {
    Report report;
    auto reader = std::make_unique<ReaderWithLargePack>(root, vm::DoctrineReaderTab::reader);
    if (reader->failure) return Report::failed(reader->failure);
    vm::DoctrineDisciplineModel& model = reader->reader->model();
    vm::CompareScreen* screen = reader->reader->compareScreen();
    QLabel* header = screen->headerLine();
    QTabBar* tabs = reader->reader->tabs()->tabBar();
    QCoreApplication::processEvents();

    WindowStalls stalls;
    QElapsedTimer clock;
    clock.start();
    postClick(tabs, QRectF(tabs->tabRect(int(vm::DoctrineReaderTab::compare))).center());
    const bool shown = untilSeen(ShownWatch(header, [&] {
        return screen->rowView()->isVisible() && header->text().startsWith(QStringLiteral("1 / ")) &&
               (!whole || !model.isComparing());
    }));
    report.figures["ms"] = double(clock.nsecsElapsed()) / 1e6;
    report.figures["longestStallMs"] = stalls.longestMs();
    if (!shown) return Report::failed("the row never came");
    if (whole) {
        clock.restart();
        postClick(screen->nextButton());
        if (!untilSeen(ShownWatch(header, [&] { return header->text().startsWith(QStringLiteral("2 / ")); })))
            return Report::failed("no step");
        report.figures["nextRowMs"] = double(clock.nsecsElapsed()) / 1e6;
        // The kind of change "이동", which no row of the pack carries, then "수정" again: each
        // goes through every row.
        QComboBox* filter = screen->filterPicker();
        clock.restart();
        QMetaObject::invokeMethod(
            filter, [filter] { Q_EMIT filter->activated(filter->findText(QStringLiteral("이동"))); },
            Qt::QueuedConnection);
        if (!untilShown(screen->emptyState(), [&] { return screen->emptyState()->isVisible(); }))
            return Report::failed("no empty state");
        QMetaObject::invokeMethod(
            filter, [filter] { Q_EMIT filter->activated(filter->findText(QStringLiteral("수정"))); },
            Qt::QueuedConnection);
        if (!untilSeen(ShownWatch(header, [&] { return header->text().startsWith(QStringLiteral("1 / ")); })))
            return Report::failed("no rows after the filter");
        report.figures["filterMs"] = double(clock.nsecsElapsed()) / 1e6 / 2;
        report.figures["rows"] = double(model.filteredComparisons().size());
    }
    reader.reset();
    vm::backgroundThreads()->waitForDone();
    return report;
}

// "개정 비교" opened in a newly started program, each time in a process of its own, over the 45 MB
// pack (6,650 pairs of articles to compare): from the queued click on the tab to the first row
// painted (`/list:0`; target: under 2× the reference workload), or to the whole list on screen,
// its count final and the progress row gone (`/list:1`). `longestStallMs` is the longest the
// window took to answer meanwhile (WindowStalls; target: under 50 ms). Once the whole list is in,
// `/list:1` also times a step to the next row (`nextRowMs`) and a change of the kind of change
// shown (`filterMs`), each from the queued click or choice to its row painted (target: each
// under 2×). The time column is the mean of the iterations; `medianMs` their median.
void BM_CompareTabShown(benchmark::State& state) {
    static const InstalledLargePack pack;
    if (!pack.installed) return state.SkipWithError("the pack was not installed");
    const bool whole = state.range(0) == 1;
    double longestStall = 0;
    std::vector<double> times, steps, filters;
    for (auto _ : state) {
        const Report report = inFreshProcess(QStringLiteral("compareTab"), whole ? 1 : 0, pack.dir.path());
        if (!report.failure.empty()) return state.SkipWithError(report.failure.c_str());
        state.SetIterationTime(report["ms"] / 1e3);
        times.push_back(report["ms"]);
        longestStall = std::max(longestStall, report["longestStallMs"]);
        if (whole) {
            steps.push_back(report["nextRowMs"]);
            filters.push_back(report["filterMs"]);
            state.counters["rows"] = report["rows"];
        }
    }
    state.counters["medianMs"] = median(times);
    state.counters["longestStallMs"] = longestStall;
    if (whole) {
        state.counters["nextRowMs"] = median(steps);
        state.counters["filterMs"] = median(filters);
    }
}
BENCHMARK(BM_CompareTabShown)
    ->ArgName("list")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->ComputeStatistics("max", longest);

// The folders of a person with 10,000 templates saved and the 45 MB rule-book pack installed.
struct PersonsFolders {
    InstalledLargePack pack;
    bool written = false;

    PersonsFolders() {
        vm::TemplateLibraryStore store(
            vm::TemplateLibraryStore::libraryPath(pack.dir.path() + QStringLiteral("/data/Vellumark")),
            vm::TemplateLibraryFileAccess::live());
        (void)store.load();
        written = pack.installed && store.save(savedLibrary().folders).has_value();
    }
};

// The first show of a mode or sheet in this newly started process over the person's folders at
// `root`, its list of 10,000 templates on screen and the folding ahead done: from the queued
// click on the mode's button (`shown` 1 to 3), on "설정" (4) or on "새 폴더" (5) to its screen or
// sheet painted (`ms`), and the longest the window took to answer from the click until the
// screen shows what it is for, the rule book its first unit over the pack read meanwhile.
Report measureFirstShow(const QString& root, int shown) {
    static const QString screens[] = {{}, QStringLiteral("toolPaletteView"), QStringLiteral("sermonMaterialsView"),
                                      QStringLiteral("doctrine.mode"), QStringLiteral("appSettingsView"),
                                      QStringLiteral("alertNameField")};
    if (shown < 1 || shown > 5) return Report::failed("no such screen");
    auto workspace = std::make_unique<Workspace>(root, startedBefore());
    vm::ContentView* content = workspace->window->contentView();
    auto* list = workspace->find<vm::LazyColumn>(QStringLiteral("templateCardList"));
    workspace->window->show();
    if (!list || !untilShown(list->viewport(), [&] { return list->isVisible() && list->count() == 10'000; }))
        return Report::failed("the list never came");
    if (!until([&] { return content->session().templateLibraryController.searchTextsAreFolded(); }))
        return Report::failed("no folding ahead");
    QWidget* button = shown <= 3   ? content->navigation()->button(vm::MainMode(shown))
                      : shown == 4 ? workspace->find<QWidget>(QStringLiteral("workspace-settings"))
                                   : workspace->find<QWidget>(QStringLiteral("newTemplateFolderButton"));
    if (!button) return Report::failed("nothing to click");
    QCoreApplication::processEvents();

    Report report;
    WindowStalls stalls;
    QElapsedTimer clock;
    clock.start();
    postClick(button);
    const bool painted = untilSeen(ShownWatch(screens[shown], [] { return true; }));
    report.figures["ms"] = double(clock.nsecsElapsed()) / 1e6;
    if (!painted) return Report::failed("never painted");
    if (shown == 3) {
        auto* reader = workspace->find<vm::DoctrineDisciplineView>(QString());
        const bool read = reader && until([&] { return reader->model().currentUnit().has_value(); }) &&
                          untilSeen(ShownWatch(QStringLiteral("doctrine.textBlock"), [] { return true; }));
        if (!read) return Report::failed("the rule book never showed");
    }
    report.figures["longestStallMs"] = stalls.longestMs();
    workspace.reset();
    vm::backgroundThreads()->waitForDone();
    return report;
}

// The first show of each mode and sheet in a newly started program, each time in a process of
// its own, over the folders of a person with 10,000 templates and the 45 MB rule-book pack, its
// list on screen and its folding ahead done: from the queued click on the mode's button ("수정
// 도구" `/shown:1`, "예배 준비 도우미" `/shown:2`, "교리와 장정" `/shown:3`), on "설정" (`/shown:4`)
// or on "새 폴더" (`/shown:5`) to its screen or sheet painted, on a display after its window is
// mapped (target: under 2× the reference workload). `longestStallMs` is the longest the window
// took to answer from the click until the screen shows what it is for, the rule book its first
// unit over the pack read meanwhile (WindowStalls; target: under 50 ms). The time column is the
// mean of the iterations; `medianMs` their median.
void BM_FirstShow(benchmark::State& state) {
    static const PersonsFolders folders;
    if (!folders.written) return state.SkipWithError("no folders written");
    const int shown = int(state.range(0));
    double longestStall = 0;
    std::vector<double> times;
    for (auto _ : state) {
        const Report report = inFreshProcess(QStringLiteral("firstShow"), shown, folders.pack.dir.path());
        if (!report.failure.empty()) return state.SkipWithError(report.failure.c_str());
        state.SetIterationTime(report["ms"] / 1e3);
        times.push_back(report["ms"]);
        longestStall = std::max(longestStall, report["longestStallMs"]);
    }
    state.counters["medianMs"] = median(times);
    state.counters["longestStallMs"] = longestStall;
}
BENCHMARK(BM_FirstShow)
    ->ArgName("shown")
    ->DenseRange(1, 5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->ComputeStatistics("max", longest);

// The reader over the pack at `root` whose second article of the newest edition opens with a
// paragraph of 300,000 characters, shown on its full text.
struct LongParagraphReader {
    ReaderWithLargePack reader;
    vm::DoctrineDisciplineModel* model = nullptr;
    QAbstractSlider* slider = nullptr;
    QTreeWidgetItem* shortRow = nullptr;
    QTreeWidgetItem* longRow = nullptr;
    const char* failure = nullptr;

    explicit LongParagraphReader(const QString& root) : reader(root, vm::DoctrineReaderTab::reader) {
        if ((failure = reader.failure)) return;
        model = &reader.reader->model();
        vm::TOCTreeView* toc = reader.reader->readerScreen()->tableOfContents();
        slider = reader.workspace->find<QAbstractSlider>(QStringLiteral("doctrine.textSize"));
        shortRow = toc->row(QStringLiteral("toc.kmc.2024.r0.a0"));
        longRow = toc->row(QStringLiteral("toc.kmc.2024.r0.a1"));
        if (!slider || !shortRow || !longRow) failure = "no reader";
    }
    bool opened(QTreeWidgetItem* row) const {
        return model->currentUnit() && model->currentUnit()->id == vm::TOCTreeView::unitOf(row);
    }
    void open(QTreeWidgetItem* row) const {
        vm::TOCTreeView* toc = reader.reader->readerScreen()->tableOfContents();
        postClick(toc->viewport(), QRectF(toc->visualItemRect(row)).center());
    }
    // Painted: a text block of the unit drawn while the unit is shown, at the size asked for.
    // Below the long paragraph's first lines nothing else of it is in view.
    bool painted(QTreeWidgetItem* row, double size) const {
        return untilSeen(ShownWatch(QStringLiteral("doctrine.textBlock"),
                                    [this, row, size] { return opened(row) && model->textSize() == size; }));
    }
    // Runs `act` and times it to the long paragraph painted at `size`, with the longest stall
    // meanwhile; and, with `whole`, until the paragraph is laid out to its end.
    Report timed(const std::function<void()>& act, double size) const {
        Report report;
        WindowStalls stalls;
        QElapsedTimer clock;
        clock.start();
        act();
        const bool shown = painted(longRow, size);
        report.figures["ms"] = double(clock.nsecsElapsed()) / 1e6;
        // The window is held no longer while the rest of the paragraph is laid out.
        const bool whole = shown && until([this] {
            const auto blocks = reader.workspace->window->findChildren<vm::DoctrineSelectableTextBlock*>(
                QStringLiteral("doctrine.textBlock"));
            return std::all_of(blocks.begin(), blocks.end(),
                               [](vm::DoctrineSelectableTextBlock* block) { return block->isLaidOutWhole(); });
        });
        report.figures["wholeMs"] = double(clock.nsecsElapsed()) / 1e6;
        report.figures["longestStallMs"] = stalls.longestMs();
        if (!shown) return Report::failed("the paragraph was never painted");
        if (!whole) return Report::failed("the paragraph was never laid out whole");
        return report;
    }
};

// The first open of the long paragraph in this newly started process (`step` false), or its
// first text-size step once it is open.
Report measureFirstLongParagraph(const QString& root, bool step) {
    LongParagraphReader reader(root);
    if (reader.failure) return Report::failed(reader.failure);
    if (step) {
        reader.open(reader.longRow);
        if (!reader.painted(reader.longRow, reader.model->textSize())) return Report::failed("the unit never came");
        reader.slider->setFocus();
        QCoreApplication::processEvents();
        return reader.timed(
            [&] {
                QCoreApplication::postEvent(reader.slider,
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier));
            },
            reader.model->textSize() + 1);
    }
    return reader.timed([&] { reader.open(reader.longRow); }, reader.model->textSize());
}

// The reader's own open of a unit whose first paragraph has 300,000 characters, in the whole
// window over the 45 MB pack as a newly started program shows it: from the queued click on the
// unit's row in the table of contents to the paragraph painted (`/step:0`; target: under 4× the
// reference workload); and a page step of the text-size slider (one point) while it is shown,
// from the queued key to the paragraph painted at the new size (`/step:1`; target: under 2×).
// The iterations run in one window; before them, the first open or the first step is timed in a
// process of its own (`firstMs`, the target's figure as a person first meets it). `wholeMs` is
// the median time to the paragraph laid out to its end (its lines come a piece at a time after
// the first are painted). `longestStallMs` is the longest the window took to answer, from the
// queued click or key until the paragraph is laid out whole, the first in its own process among
// them (WindowStalls; target: under 100 ms).
void BM_ReaderLongParagraph(benchmark::State& state) {
    static const InstalledLargePack pack(true);
    if (!pack.installed) return state.SkipWithError("the pack was not installed");
    const bool steps = state.range(0) == 1;
    const Report first = inFreshProcess(QStringLiteral("longParagraph"), steps ? 1 : 0, pack.dir.path());
    if (!first.failure.empty()) return state.SkipWithError(first.failure.c_str());

    LongParagraphReader reader(pack.dir.path());
    if (reader.failure) return state.SkipWithError(reader.failure);
    if (steps) {
        reader.open(reader.longRow);
        if (!reader.painted(reader.longRow, reader.model->textSize()))
            return state.SkipWithError("the unit never came");
        reader.slider->setFocus();
    }
    double longestStall = first["longestStallMs"];
    std::vector<double> wholes;
    bool up = true;
    for (auto _ : state) {
        const double size = reader.model->textSize() + (steps ? (up ? 1 : -1) : 0);
        if (!steps) {
            reader.open(reader.shortRow);
            if (!until([&] { return reader.opened(reader.shortRow); }))
                return state.SkipWithError("no other unit");
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const Report report = reader.timed(
            [&] {
                if (steps)
                    QCoreApplication::postEvent(reader.slider, new QKeyEvent(QEvent::KeyPress,
                                                                             up ? Qt::Key_PageUp : Qt::Key_PageDown,
                                                                             Qt::NoModifier));
                else
                    reader.open(reader.longRow);
            },
            size);
        if (!report.failure.empty()) return state.SkipWithError(report.failure.c_str());
        state.SetIterationTime(report["ms"] / 1e3);
        wholes.push_back(report["wholeMs"]);
        longestStall = std::max(longestStall, report["longestStallMs"]);
        up = !up;
    }
    state.counters["firstMs"] = first["ms"];
    state.counters["wholeMs"] = median(wholes);
    state.counters["longestStallMs"] = longestStall;
    state.counters["characters"] = double(kLongParagraph);
}
BENCHMARK(BM_ReaderLongParagraph)
    ->ArgName("step")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6)
    ->ComputeStatistics("max", longest);

// One measurement of the benchmarks above, in this process of its own.
Report measureInThisProcess(const QString& measurement, int argument, const QString& root) {
    if (measurement == QLatin1String("firstShow")) return measureFirstShow(root, argument);
    if (measurement == QLatin1String("compareTab")) return measureCompareTab(root, argument == 1);
    if (measurement == QLatin1String("longParagraph")) return measureFirstLongParagraph(root, argument == 1);
    return Report::failed("no such measurement");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], kFreshProcess) == 0) {
        // The display and the platform are the benchmark's, inherited.
        QApplication app(argc, argv);
        return reportAndEnd(measureInThisProcess(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                                                 QString::fromLocal8Bit(argv[4])));
    }
    return vm::bench::runWidgetBenchmarks(argc, argv, [] {
        benchmark::AddCustomContext("stalls", WindowStalls::timeRoundTrips() ? "X round trips" : "pings");
    });
}
