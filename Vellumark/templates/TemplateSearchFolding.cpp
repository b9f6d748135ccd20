#include "Vellumark/templates/TemplateSearchFolding.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <vector>

namespace vm {

// Shared by the owner and the workers; whoever lets go last frees it.
struct TemplateSearchFolding::Work {
    // About three milliseconds of folding for previews of a thousand characters: a search
    // that comes while a worker is on a chunk folds at most that much again.
    static constexpr qsizetype kChunk = 128;

    const QList<TemplateSearchEntry> entries;
    const qsizetype chunks;
    // Written by the one thread that claimed its chunk, read once the chunk is marked done.
    std::vector<TemplateSearchIndex::FoldedTemplate> folded;
    std::unique_ptr<std::atomic<bool>[]> done;
    std::unique_ptr<bool[]> taken;  // main thread only
    std::atomic<qsizetype> nextChunk{0};
    std::atomic<qsizetype> doneChunks{0};
    std::atomic<bool> stopped{false};

    explicit Work(QList<TemplateSearchEntry> list)
        : entries(std::move(list)),
          chunks((entries.size() + kChunk - 1) / kChunk),
          folded(size_t(entries.size())),
          done(new std::atomic<bool>[size_t(chunks)]),
          taken(new bool[size_t(chunks)]) {
        for (qsizetype c = 0; c < chunks; ++c) {
            done[c].store(false, std::memory_order_relaxed);
            taken[c] = false;
        }
    }

    qsizetype chunkEnd(qsizetype c) const { return std::min((c + 1) * kChunk, entries.size()); }

    // Folds chunks nobody has claimed until none is left or the owner lets go.
    void run() {
        while (!stopped.load(std::memory_order_relaxed)) {
            const qsizetype c = nextChunk.fetch_add(1, std::memory_order_relaxed);
            if (c >= chunks) return;
            for (qsizetype i = c * kChunk; i < chunkEnd(c); ++i)
                folded[size_t(i)] = TemplateSearchIndex::FoldedTemplate::of(entries[i].template_);
            done[c].store(true, std::memory_order_release);
            doneChunks.fetch_add(1, std::memory_order_relaxed);
        }
    }

    void takeDone(TemplateSearchIndex& index) {
        for (qsizetype c = 0; c < chunks; ++c) {
            if (taken[c] || !done[c].load(std::memory_order_acquire)) continue;
            taken[c] = true;
            for (qsizetype i = c * kChunk; i < chunkEnd(c); ++i)
                index.adopt(entries[i].id(), std::move(folded[size_t(i)]));
        }
    }
};

TemplateSearchFolding::Launch TemplateSearchFolding::threadPool() {
    // Threads of their own at the lowest priority: folding ahead never takes a core from the
    // window's thread, which lays out and paints the list beside it, nor from the pool's work.
    static QThreadPool* const folding = [] {
        auto* pool = new QThreadPool;
        pool->setThreadPriority(QThread::IdlePriority);
        pool->setMaxThreadCount(4);
        return pool;
    }();
    return [](std::function<void()> worker) { folding->start(std::move(worker)); };
}

int TemplateSearchFolding::workerCount() {
    return std::clamp(QThread::idealThreadCount() / 2, 1, 4);
}

TemplateSearchFolding::TemplateSearchFolding(QList<TemplateSearchEntry> entries, int workers, const Launch& launch)
    : m_work(std::make_shared<Work>(std::move(entries))) {
    workers = int(std::min<qsizetype>(workers, m_work->chunks));
    for (int i = 0; i < workers; ++i) launch([work = m_work] { work->run(); });
}

TemplateSearchFolding::~TemplateSearchFolding() {
    m_work->stopped.store(true, std::memory_order_relaxed);
}

bool TemplateSearchFolding::isDone() const {
    return m_work->doneChunks.load(std::memory_order_relaxed) == m_work->chunks;
}

void TemplateSearchFolding::takeDoneInto(TemplateSearchIndex& index) {
    m_work->takeDone(index);
}

void TemplateSearchFolding::finishInto(TemplateSearchIndex& index) {
    Work& work = *m_work;
    // Claims and folds what no worker has begun, beside them.
    work.run();
    work.takeDone(index);
    // Chunks a worker is still on: folded again here rather than waited for.
    for (qsizetype c = 0; c < work.chunks; ++c) {
        if (work.taken[c]) continue;
        work.taken[c] = true;
        for (qsizetype i = c * Work::kChunk; i < work.chunkEnd(c); ++i)
            index.adopt(work.entries[i].id(), TemplateSearchIndex::FoldedTemplate::of(work.entries[i].template_));
    }
    work.stopped.store(true, std::memory_order_relaxed);
}

}  // namespace vm
