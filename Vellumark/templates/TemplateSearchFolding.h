#pragma once

#include <QList>
#include <functional>
#include <memory>

#include "Vellumark/templates/TemplateLibraryRules.h"

namespace vm {

// Folds the search texts of many templates on worker threads, a chunk at a time, so that the
// first search after a load finds them folded. A search that comes before the work ends never
// waits for it: it takes the chunks that are done, folds those that no worker has begun on its
// own thread, and folds again the few that a worker is still on, so it finds exactly what it
// would find afterwards.
class TemplateSearchFolding {
public:
    // Starts one worker somewhere else; the program's on threads of the lowest priority.
    using Launch = std::function<void(std::function<void()>)>;
    static Launch threadPool();
    // Workers for one library: half the cores, at most four.
    static int workerCount();

    TemplateSearchFolding(QList<TemplateSearchEntry> entries, int workers, const Launch& launch);
    // Workers still running stop after their present chunk; their folds are dropped.
    ~TemplateSearchFolding();
    TemplateSearchFolding(const TemplateSearchFolding&) = delete;
    TemplateSearchFolding& operator=(const TemplateSearchFolding&) = delete;

    // Whether every chunk is folded.
    bool isDone() const;
    // Main thread. Moves the folds of the chunks that are done into `index`, without waiting.
    void takeDoneInto(TemplateSearchIndex& index);
    // Main thread. Puts the fold of every entry into `index`, folding here what is not done.
    void finishInto(TemplateSearchIndex& index);

private:
    struct Work;
    std::shared_ptr<Work> m_work;
};

}  // namespace vm
