// Start-up as a person feels it: the program started as a new process (exec, linking, its
// application object and platform, the one-copy lock, the word-processor stand-in, the window)
// with 10,000 templates in its library file, timed from the exec to the first card of the
// template list painted; and in pairs with it a minimal Qt Widgets program started the same way,
// the toolkit's floor. Each run is a new process, so every run meets a fresh heap. The programs
// report their paints on a pipe (`VELLUMARK_STARTUP_REPORT_FD`); they run on the display the
// benchmark has (an X server's, with a window manager, for the figures a person sees), or
// offscreen when there is none.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Vellumark/templates/TemplateLibraryStore.h"
#include "bench/templates/BenchLibrary.h"
#include "platform/core/PreferenceStore.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The folders of a person who has started the program before and saved 10,000 templates.
struct ProgramFolders {
    QTemporaryDir root;
    bool ready = false;

    ProgramFolders() {
        const QString support = root.filePath(QStringLiteral("data/Vellumark"));
        const QString config = root.filePath(QStringLiteral("config/Vellumark"));
        const QString runtime = root.filePath(QStringLiteral("runtime"));
        if (!QDir().mkpath(support) || !QDir().mkpath(config) || !QDir().mkpath(runtime)) return;
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        vm::TemplateLibraryStore store(vm::TemplateLibraryStore::libraryPath(support),
                                       vm::TemplateLibraryFileAccess::live());
        (void)store.load();
        if (!store.save(vm::bench::tenThousandTemplates(true))) return;
        {
            // Past the first start: no onboarding over the list.
            vm::PreferenceStore preferences(vm::PreferenceStore::fileForDomain(config, QStringLiteral("Vellumark")),
                                            nullptr);
            preferences.setBool(QStringLiteral("Vellumark.hideOnboardingWhenAccessible"), true);
        }
        ready = true;
    }

    // The environment of the benchmark with the program's folders in place of the person's.
    std::vector<std::string> environment(int reportDescriptor) const {
        static const char* const kReplaced[] = {"XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR=",
                                                "VELLUMARK_STARTUP_REPORT_FD="};
        std::vector<std::string> out;
        bool display = false, platform = false;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            if (std::any_of(std::begin(kReplaced), std::end(kReplaced),
                            [&](const char* name) { return entry.starts_with(name); }))
                continue;
            display |= entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=");
            platform |= entry.starts_with("QT_QPA_PLATFORM=");
            out.push_back(entry);
        }
        // A compositor's socket named alone is found in the person's runtime folder, which the
        // program no longer has: it is given by its whole path.
        const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!wayland.isEmpty() && !QDir::isAbsolutePath(wayland) && !runtime.isEmpty()) {
            std::erase_if(out, [](const std::string& entry) { return entry.starts_with("WAYLAND_DISPLAY="); });
            out.push_back("WAYLAND_DISPLAY=" + QDir(runtime).filePath(wayland).toStdString());
        }
        const auto path = [&](const char* name) { return root.filePath(QString::fromLatin1(name)).toStdString(); };
        out.push_back("XDG_CONFIG_HOME=" + path("config"));
        out.push_back("XDG_DATA_HOME=" + path("data"));
        out.push_back("XDG_RUNTIME_DIR=" + path("runtime"));
        out.push_back("VELLUMARK_STARTUP_REPORT_FD=" + std::to_string(reportDescriptor));
        if (!display && !platform) out.push_back("QT_QPA_PLATFORM=offscreen");
        return out;
    }
};

const ProgramFolders& programFolders() {
    static const ProgramFolders folders;
    return folders;
}

struct Start {
    double frameMs = -1;
    double listMs = -1;
    long listed = 0;
    const char* failure = nullptr;
};

// Ends the program as a logout would, and waits for it; a program that does not end in 20 s is killed.
void end(pid_t pid) {
    ::kill(pid, SIGTERM);
    const Clock::time_point asked = Clock::now();
    while (::waitpid(pid, nullptr, WNOHANG) == 0) {
        if (msSince(asked) > 20'000) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return;
        }
        ::usleep(5'000);
    }
}

// Starts `program` as a new process and reads its report until the list's line (a minute at most).
Start startAndTime(const char* program, const ProgramFolders& folders) {
    Start start;
    int report[2];
    if (::pipe(report) != 0) return {.failure = "no pipe"};
    ::fcntl(report[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> environment = folders.environment(report[1]);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // What the program logs is not what is timed.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t pid = 0;
    const Clock::time_point started = Clock::now();
    const int spawned = ::posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(report[1]);
    if (spawned != 0) {
        ::close(report[0]);
        return {.failure = "the program did not start"};
    }
    std::string lines;
    while (start.listMs < 0) {
        const int left = int(60'000 - msSince(started));
        pollfd readable{report[0], POLLIN, 0};
        if (left <= 0 || ::poll(&readable, 1, left) <= 0) {
            start.failure = "no list within a minute";
            break;
        }
        char buffer[256];
        const ssize_t n = ::read(report[0], buffer, sizeof buffer);
        if (n <= 0) {
            start.failure = "the program ended before its list";
            break;
        }
        const double at = msSince(started);
        lines.append(buffer, size_t(n));
        for (std::size_t eol; (eol = lines.find('\n')) != std::string::npos; lines.erase(0, eol + 1)) {
            const std::string line = lines.substr(0, eol);
            if (line == "frame" && start.frameMs < 0) start.frameMs = at;
            if (line.starts_with("list ")) {
                start.listMs = at;
                start.listed = std::strtol(line.c_str() + 5, nullptr, 10);
            }
        }
    }
    ::close(report[0]);
    end(pid);
    return start;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One untimed start of each first: it takes the programs and libraries into the file cache and
// makes the first start's one-time writes, so every timed run starts alike.
//
// Then each iteration starts both, one right after the other, the program first in every other
// pair: the machine's load changes over a run, and a pair meets the same load, so the ratio of
// the two starts of a pair is steadier than that of two medians taken minutes apart.
void BM_ProgramStartToTemplateList(benchmark::State& state) {
    const ProgramFolders& folders = programFolders();
    if (!folders.ready) return state.SkipWithError("no library written");
    for (const char* program : {VELLUMARK_PROGRAM, MINIMAL_WIDGETS_PROGRAM}) {
        if (const Start warm = startAndTime(program, folders); warm.failure) return state.SkipWithError(warm.failure);
    }
    std::vector<double> frames, lists, minimal, ratios;
    long listed = 0;
    bool programFirst = true;
    for (auto _ : state) {
        Start start, floor;
        if (programFirst) {
            start = startAndTime(VELLUMARK_PROGRAM, folders);
            floor = startAndTime(MINIMAL_WIDGETS_PROGRAM, folders);
        } else {
            floor = startAndTime(MINIMAL_WIDGETS_PROGRAM, folders);
            start = startAndTime(VELLUMARK_PROGRAM, folders);
        }
        programFirst = !programFirst;
        if (start.failure) return state.SkipWithError(start.failure);
        if (floor.failure) return state.SkipWithError(floor.failure);
        state.SetIterationTime(start.listMs / 1e3);
        frames.push_back(start.frameMs);
        lists.push_back(start.listMs);
        minimal.push_back(floor.listMs);
        ratios.push_back(start.listMs / floor.listMs);
        listed = start.listed;
    }
    state.counters["medianMs"] = median(lists);
    state.counters["slowestMs"] = *std::max_element(lists.begin(), lists.end());
    state.counters["firstFrameMs"] = median(frames);
    state.counters["minimalMs"] = median(minimal);
    state.counters["ratio"] = median(ratios);
    state.counters["listed"] = double(listed);
}
// Vellumark from its exec to the first card of its list of 10,000 templates painted, beside the
// minimal Qt Widgets program from its exec to its list painted, what the toolkit itself takes to
// start on this machine and display (target: `ratio`, the median over the pairs of the program's
// time over the minimal program's, under 3). `medianMs` is the median of the program's starts
// (the time column is their mean), `slowestMs` the slowest, `firstFrameMs` the median time to the
// window's first paint; `minimalMs` is the median of the minimal program's starts.
BENCHMARK(BM_ProgramStartToTemplateList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // Waiting for a child that ends is this benchmark's own business.
    ::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
