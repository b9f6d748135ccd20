// The whole workspace window as the program starts it, timed the way a person feels it: from an
// event to the changed pixels. Start-up with empty stores and its first paint; the window's own
// share of the start to the list of 10,000 templates shown; the first search keystroke typed at
// the first frame, to the right list shown; edits of that library; and the first search of a
// common word in a newly started reader over a 45 MB pack, to its results shown.

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <functional>
#include <optional>
#include <thread>

#include <unistd.h>
#include <ctime>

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
BENCHMARK(BM_WorkspaceWindowFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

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
BENCHMARK(BM_WindowMadeToTemplateListInWarmProcess)->Unit(benchmark::kMillisecond)->Iterations(9);

// The first keystroke in the templates search, typed as soon as the window's first frame is on
// screen, with 10,000 templates in the library file: the window starts as the program starts it
// and the key is queued as the window system's is, behind whatever the start-up left to do (the
// library's read among it). Timed from the key to the right list on screen, every template that
// holds "성" and no other (target: under 2× the reference workload).
void BM_FirstSearchKeystrokeAfterStart(benchmark::State& state) {
    const SavedLibrary& library = savedLibrary();
    if (!library.written) return state.SkipWithError("no library written");
    // "성" is in about one preview in ten, so every text is searched and the list is built anew.
    static const QString key = QStringLiteral("성");
    const qsizetype expected = library.listedFor(key);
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

        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, key));
        const bool shown = untilShown(list->viewport(), [&] { return list->isVisible() && list->count() == expected; });

        state.PauseTiming();
        if (!shown) return state.SkipWithError("the right list never came");
        workspace.reset();
        state.ResumeTiming();
    }
    state.counters["listed"] = double(expected);
}
BENCHMARK(BM_FirstSearchKeystrokeAfterStart)->Unit(benchmark::kMillisecond)->Iterations(9);

// The longest time the main thread went without answering: a thread pings it every
// millisecond, as the window manager pings the window, and each answer's delay is noted. The
// event dispatcher's own awake and about-to-block signals cannot tell it, as work dispatched after
// the about-to-block signal would go unseen.
class MainThreadStalls {
public:
    MainThreadStalls()
        : m_pinger([this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  QElapsedTimer sent;
                  sent.start();
                  QMetaObject::invokeMethod(
                      &m_context,
                      [this, sent] {
                          const double ms = double(sent.nsecsElapsed()) / 1e6;
                          if (ms > m_longest) m_longest = ms;
                      },
                      Qt::QueuedConnection);
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    // Stops the pings and answers the last ones first.
    double longestMs() {
        m_pinger.request_stop();
        m_pinger.join();
        QCoreApplication::sendPostedEvents(&m_context);
        return m_longest;
    }

private:
    QObject m_context;
    double m_longest = 0;
    std::jthread m_pinger;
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
        MainThreadStalls stalls;
        act();
        const bool shown = untilSeen(ShownWatch(status, [&] { return status->text().startsWith(line); }));
        longestStall = std::max(longestStall, stalls.longestMs());
        return shown;
    }
};

// Edits on 10,000 templates in the whole window, from the person's confirming click or choice to
// the status bar's line painted, the save on its own thread included (target: under 3× the
// reference workload): "새 폴더" → a name → "만들기"; and a template moved to another folder
// through its card's "다른 폴더로 이동". `longestStallMs` is the longest the main thread took to
// answer a ping sent to it every millisecond from the click to that line painted (target: under
// 50 ms).
void BM_EditOnTenThousandTemplates(benchmark::State& state) {
    EditedLibrary library;
    if (library.failure) return state.SkipWithError(library.failure);
    Workspace& workspace = *library.workspace;
    auto* newFolder = workspace.find<QAbstractButton>(QStringLiteral("newTemplateFolderButton"));
    if (!newFolder) return state.SkipWithError("no templates screen");
    const bool moves = state.range(0) == 1;

    double longestStall = 0;
    int edits = 0;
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

        const bool shown = library.timed(act, line, longestStall);

        state.PauseTiming();
        if (!shown) return state.SkipWithError("the status line never came");
        library.settle();
        state.ResumeTiming();
    }
    state.counters["longestStallMs"] = longestStall;
}
BENCHMARK(BM_EditOnTenThousandTemplates)
    ->ArgName("move")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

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

// A newly started program over that pack, its reader open on `tab` as a person finds it: the
// edition chosen and its first unit open, nothing searched yet.
struct ReaderWithLargePack {
    std::unique_ptr<Workspace> workspace;
    vm::DoctrineDisciplineView* reader = nullptr;
    vm::SearchScreen* search = nullptr;
    const char* failure = nullptr;

    explicit ReaderWithLargePack(const InstalledLargePack& pack,
                                 vm::DoctrineReaderTab tab = vm::DoctrineReaderTab::search) {
        if (!pack.installed) {
            failure = "the pack was not installed";
            return;
        }
        workspace = std::make_unique<Workspace>(pack.dir.path(), startedBefore());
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
// main thread took to answer a ping sent to it every millisecond meanwhile (target: under 50 ms).
void BM_ReaderFirstCommonWordSearchShown(benchmark::State& state) {
    static const InstalledLargePack pack;
    const QString count = QStringLiteral("검색 결과 %1개").arg(vm::DoctrineDisciplineModel::kSearchLimit);
    double longestStall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto reader = std::make_unique<ReaderWithLargePack>(pack);
        if (reader->failure) return state.SkipWithError(reader->failure);
        vm::DoctrineDisciplineModel& model = reader->reader->model();
        QLineEdit* field = reader->search->queryField();
        field->setText(QStringLiteral("교회"));
        field->setFocus();
        QCoreApplication::processEvents();
        state.ResumeTiming();

        MainThreadStalls stalls;
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        // The pixels change where a result's excerpt is drawn.
        const bool shown = untilSeen(ShownWatch(QStringLiteral("doctrine.searchExcerpt"), [&] {
            return !model.isSearching() && model.searchResults().size() == vm::DoctrineDisciplineModel::kSearchLimit &&
                   reader->search->countLine()->text() == count;
        }));
        longestStall = std::max(longestStall, stalls.longestMs());

        state.PauseTiming();
        if (!shown) return state.SkipWithError("the results never came");
        reader.reset();
        vm::backgroundThreads()->waitForDone();
        state.ResumeTiming();
    }
    state.counters["longestStallMs"] = longestStall;
}
BENCHMARK(BM_ReaderFirstCommonWordSearchShown)->Unit(benchmark::kMillisecond)->Iterations(9);

// "개정 비교" opened in a newly started reader over the 45 MB pack, which compares 6,650 pairs of
// articles: from the click on the tab to the first row on screen (`/list:0`; target: under 2×
// the reference workload), or to the whole list on screen, its count final and the progress gone
// (`/list:1`). `longestStallMs` is the longest the main thread took to answer a ping sent every
// millisecond meanwhile (target: under 50 ms). Once the whole list is in, `/list:1` also times a
// step to the next row (`nextRowMs`) and a change of the kind of change shown (`filterMs`), each
// from the queued click or choice to its row painted (target: each under 2×).
void BM_CompareTabShown(benchmark::State& state) {
    static const InstalledLargePack pack;
    const bool whole = state.range(0) == 1;
    double longestStall = 0;
    std::vector<double> steps;
    std::vector<double> filters;
    for (auto _ : state) {
        state.PauseTiming();
        auto reader = std::make_unique<ReaderWithLargePack>(pack, vm::DoctrineReaderTab::reader);
        if (reader->failure) return state.SkipWithError(reader->failure);
        vm::DoctrineDisciplineModel& model = reader->reader->model();
        vm::CompareScreen* screen = reader->reader->compareScreen();
        QLabel* header = screen->headerLine();
        QCoreApplication::processEvents();
        state.ResumeTiming();

        MainThreadStalls stalls;
        QTabBar* tabs = reader->reader->tabs()->tabBar();
        postClick(tabs, QRectF(tabs->tabRect(int(vm::DoctrineReaderTab::compare))).center());
        const bool shown = untilSeen(ShownWatch(header, [&] {
            return screen->rowView()->isVisible() && header->text().startsWith(QStringLiteral("1 / ")) &&
                   (!whole || !model.isComparing());
        }));
        longestStall = std::max(longestStall, stalls.longestMs());

        state.PauseTiming();
        if (!shown) return state.SkipWithError("the row never came");
        if (whole) {
            QElapsedTimer clock;
            clock.start();
            postClick(screen->nextButton());
            if (!untilSeen(ShownWatch(header, [&] { return header->text().startsWith(QStringLiteral("2 / ")); })))
                return state.SkipWithError("no step");
            steps.push_back(double(clock.nsecsElapsed()) / 1e6);
            // The kind of change "이동", which no row of the pack carries, then "수정" again: each
            // goes through every row.
            QComboBox* filter = screen->filterPicker();
            clock.restart();
            QMetaObject::invokeMethod(
                filter, [filter] { Q_EMIT filter->activated(filter->findText(QStringLiteral("이동"))); },
                Qt::QueuedConnection);
            if (!untilShown(screen->emptyState(), [&] { return screen->emptyState()->isVisible(); }))
                return state.SkipWithError("no empty state");
            QMetaObject::invokeMethod(
                filter, [filter] { Q_EMIT filter->activated(filter->findText(QStringLiteral("수정"))); },
                Qt::QueuedConnection);
            if (!untilSeen(ShownWatch(header, [&] { return header->text().startsWith(QStringLiteral("1 / ")); })))
                return state.SkipWithError("no rows after the filter");
            filters.push_back(double(clock.nsecsElapsed()) / 1e6 / 2);
            state.counters["rows"] = double(model.filteredComparisons().size());
        }
        reader.reset();
        vm::backgroundThreads()->waitForDone();
        state.ResumeTiming();
    }
    state.counters["longestStallMs"] = longestStall;
    if (whole) {
        state.counters["nextRowMs"] = median(steps);
        state.counters["filterMs"] = median(filters);
    }
}
BENCHMARK(BM_CompareTabShown)->ArgName("list")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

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

// The first show of each mode and sheet in a newly started program over those folders, its list
// of 10,000 templates on screen and the folding ahead done: from the queued click on the mode's
// button ("수정 도구" `/shown:1`, "예배 준비 도우미" `/shown:2`, "교리와 장정" `/shown:3`), on "설정"
// (`/shown:4`) or on "새 폴더" (`/shown:5`) to its screen or sheet painted (target: under 2× the
// reference workload). `longestStallMs` is the longest the main thread took to answer a ping sent
// every millisecond from the click until the screen shows what it is for, the rule book its first
// unit over the pack read meanwhile (target: under 50 ms).
void BM_FirstShow(benchmark::State& state) {
    static const PersonsFolders folders;
    if (!folders.written) return state.SkipWithError("no folders written");
    const int shown = int(state.range(0));
    static const QString screens[] = {{}, QStringLiteral("toolPaletteView"), QStringLiteral("sermonMaterialsView"),
                                      QStringLiteral("doctrine.mode"), QStringLiteral("appSettingsView"),
                                      QStringLiteral("alertNameField")};
    double longestStall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto workspace = std::make_unique<Workspace>(folders.pack.dir.path(), startedBefore());
        vm::ContentView* content = workspace->window->contentView();
        auto* list = workspace->find<vm::LazyColumn>(QStringLiteral("templateCardList"));
        workspace->window->show();
        if (!list || !untilShown(list->viewport(), [&] { return list->isVisible() && list->count() == 10'000; }))
            return state.SkipWithError("the list never came");
        if (!until([&] { return content->session().templateLibraryController.searchTextsAreFolded(); }))
            return state.SkipWithError("no folding ahead");
        QWidget* button =
            shown <= 3 ? content->navigation()->button(vm::MainMode(shown))
            : shown == 4 ? workspace->find<QWidget>(QStringLiteral("workspace-settings"))
                         : workspace->find<QWidget>(QStringLiteral("newTemplateFolderButton"));
        if (!button) return state.SkipWithError("nothing to click");
        QCoreApplication::processEvents();
        state.ResumeTiming();

        MainThreadStalls stalls;
        postClick(button);
        const bool painted = untilSeen(ShownWatch(screens[shown], [] { return true; }));

        state.PauseTiming();
        if (!painted) return state.SkipWithError("never painted");
        if (shown == 3) {
            auto* reader = workspace->find<vm::DoctrineDisciplineView>(QString());
            const bool read = reader && until([&] { return reader->model().currentUnit().has_value(); }) &&
                              untilSeen(ShownWatch(QStringLiteral("doctrine.textBlock"), [] { return true; }));
            if (!read) return state.SkipWithError("the rule book never showed");
        }
        longestStall = std::max(longestStall, stalls.longestMs());
        workspace.reset();
        vm::backgroundThreads()->waitForDone();
        state.ResumeTiming();
    }
    state.counters["longestStallMs"] = longestStall;
}
BENCHMARK(BM_FirstShow)->ArgName("shown")->DenseRange(1, 5)->Unit(benchmark::kMillisecond)->Iterations(5);

// The reader's own open of a unit whose first paragraph has 300,000 characters, in the whole
// window over the 45 MB pack as a newly started program shows it: from the queued click on the
// unit's row in the table of contents to the paragraph painted (`/step:0`; target: under 4× the
// reference workload); and a page step of the text-size slider (one point) while it is shown,
// from the queued key to the paragraph painted at the new size (`/step:1`; target: under 2×).
// `longestStallMs` is the longest the main thread took to answer a ping sent every millisecond
// meanwhile: how long the window was held (target: under 100 ms).
void BM_ReaderLongParagraph(benchmark::State& state) {
    static const InstalledLargePack pack(true);
    const bool steps = state.range(0) == 1;
    ReaderWithLargePack reader(pack, vm::DoctrineReaderTab::reader);
    if (reader.failure) return state.SkipWithError(reader.failure);
    vm::DoctrineDisciplineModel& model = reader.reader->model();
    vm::TOCTreeView* toc = reader.reader->readerScreen()->tableOfContents();
    auto* slider = reader.workspace->find<QAbstractSlider>(QStringLiteral("doctrine.textSize"));
    QTreeWidgetItem* shortRow = toc->row(QStringLiteral("toc.kmc.2024.r0.a0"));
    QTreeWidgetItem* longRow = toc->row(QStringLiteral("toc.kmc.2024.r0.a1"));
    if (!slider || !shortRow || !longRow) return state.SkipWithError("no reader");
    const auto opened = [&](QTreeWidgetItem* row) {
        return model.currentUnit() && model.currentUnit()->id == vm::TOCTreeView::unitOf(row);
    };
    const auto open = [&](QTreeWidgetItem* row) { postClick(toc->viewport(), QRectF(toc->visualItemRect(row)).center()); };
    // Painted: a text block of the unit drawn while the unit is shown, at the size asked for. Below
    // the long paragraph's first lines nothing else of it is in view.
    const auto painted = [&](QTreeWidgetItem* row, double size) {
        return untilSeen(ShownWatch(QStringLiteral("doctrine.textBlock"),
                                    [&, row, size] { return opened(row) && model.textSize() == size; }));
    };
    if (steps) {
        open(longRow);
        if (!painted(longRow, model.textSize())) return state.SkipWithError("the unit never came");
        slider->setFocus();
    }
    double longestStall = 0;
    bool up = true;
    for (auto _ : state) {
        state.PauseTiming();
        const double size = model.textSize() + (steps ? (up ? 1 : -1) : 0);
        if (!steps) {
            open(shortRow);
            if (!until([&] { return opened(shortRow); })) return state.SkipWithError("no other unit");
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();

        MainThreadStalls stalls;
        if (steps)
            QCoreApplication::postEvent(slider, new QKeyEvent(QEvent::KeyPress, up ? Qt::Key_PageUp : Qt::Key_PageDown,
                                                              Qt::NoModifier));
        else
            open(longRow);
        const bool shown = painted(longRow, size);
        longestStall = std::max(longestStall, stalls.longestMs());

        state.PauseTiming();
        if (!shown) return state.SkipWithError("the paragraph was never painted");
        up = !up;
        state.ResumeTiming();
    }
    state.counters["longestStallMs"] = longestStall;
    state.counters["characters"] = double(kLongParagraph);
}
BENCHMARK(BM_ReaderLongParagraph)->ArgName("step")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
    return vm::bench::runWidgetBenchmarks(argc, argv);
}
