/*
 * Reads and writes pasteboard text, limits how long a read may wait for the owner's answer, and
 * keeps a pasteboard in memory that can play a slow or failing one. A delayed read and its watch
 * share one `settled` flag: whichever comes first sets it and calls the completion, and the other
 * then does nothing. In memory, reads answer through the main queue, whereas writes take effect at
 * once.
 */
#include "platform/desktop/Pasteboard.h"

#include <cmath>

#include "platform/core/MainQueue.h"

namespace vm {

std::optional<QString> Pasteboard::string() const {
    for (const PasteboardItem& item : items()) {
        for (const auto& [type, bytes] : item.types) {
            if (type == PasteboardType::plainText && bytes) return QString::fromUtf8(*bytes);
        }
    }
    return std::nullopt;
}

bool Pasteboard::setString(const QString& text) {
    clearContents();
    return writeItems({{{PasteboardType::plainText, text.toUtf8()}}});
}

namespace {
// How often a read looks whether its owner has answered again.
constexpr double kAnswerCheckSeconds = 0.25;
}  // namespace

// The quiet time starts again when an answer arrives or none is owed, so four checks in a row
// without progress make 1 second. The read time never restarts, and so ends even a read that keeps
// progressing. `queue` is held by reference and has to outlive the checks.
void Pasteboard::watchAnswers(MainQueue& queue, std::function<OwnerProgress()> progress,
                              std::shared_ptr<bool> settled, std::function<void()> giveUp, QObject* context) {
    struct Watch {
        quint64 seen;
        double quietFor = 0;
        double readFor = 0;
    };
    auto watch = std::make_shared<Watch>(Watch{progress().answers});
    auto check = std::make_shared<std::function<void()>>();
    // Only the timer callbacks hold the function strongly: a strong copy inside the function
    // itself would be a cycle that never frees it.
    std::weak_ptr<std::function<void()>> again = check;
    *check = [&queue, progress = std::move(progress), settled, giveUp = std::move(giveUp), context, watch,
              again] {
        if (*settled) return;
        const OwnerProgress now = progress();
        if (now.answers != watch->seen || !now.owes) {
            watch->seen = now.answers;
            watch->quietFor = 0;
        } else {
            watch->quietFor += kAnswerCheckSeconds;
        }
        watch->readFor += kAnswerCheckSeconds;
        if (watch->quietFor >= kOwnerAnswerSeconds || watch->readFor >= kReadSeconds) {
            *settled = true;
            giveUp();
            return;
        }
        if (auto next = again.lock())
            queue.postAfter(
                kAnswerCheckSeconds, [next] { (*next)(); }, context);
    };
    queue.postAfter(
        kAnswerCheckSeconds, [check] { (*check)(); }, context);
}

InMemoryPasteboard::InMemoryPasteboard(MainQueue& queue, QObject* parent)
    : Pasteboard(parent), m_queue(queue) {}

void InMemoryPasteboard::readItems(ItemsRead done) {
    const double delay = m_fromElsewhere ? m_answerDelay.value_or(0) : 0;
    if (delay <= 0) {
        m_queue.post([this, done = std::move(done)] { done(m_items); }, this);
        return;
    }
    auto settled = std::make_shared<bool>(false);
    // An infinite delay posts no answer, which leaves the read to the watch and its empty result.
    if (std::isfinite(delay)) {
        m_queue.postAfter(
            delay,
            [this, settled, done] {
                if (*settled) return;
                *settled = true;
                done(m_items);
            },
            this);
    }
    watchAnswers(
        m_queue, [] { return OwnerProgress{}; }, settled, [done] { done(std::nullopt); }, this);
}

void InMemoryPasteboard::clearContents() {
    m_fromElsewhere = false;
    m_items.clear();
    ++m_changeCount;
}

// Adds to the items already held. A failed write is counted, but leaves the items and the change
// count as they were.
bool InMemoryPasteboard::writeItems(const QList<QMap<QString, QByteArray>>& items) {
    ++m_writes;
    if (m_failingWrites > 0) {
        --m_failingWrites;
        return false;
    }
    m_fromElsewhere = false;
    for (const auto& map : items) {
        PasteboardItem item;
        for (auto it = map.begin(); it != map.end(); ++it) item.types.append({it.key(), it.value()});
        m_items.append(item);
    }
    ++m_changeCount;
    return true;
}

// Fails before the clear, so the old items survive a failed replacement. `writeItems` is then
// reached only with no failure pending, and clearing the list directly keeps the change count to
// one step.
bool InMemoryPasteboard::replaceItems(const QList<QMap<QString, QByteArray>>& items) {
    if (m_failingWrites > 0) {
        ++m_writes;
        --m_failingWrites;
        return false;
    }
    m_items.clear();
    return writeItems(items);
}

void InMemoryPasteboard::setItemsFromElsewhere(const QList<PasteboardItem>& items) {
    m_fromElsewhere = true;
    m_items = items;
    ++m_changeCount;
}

void InMemoryPasteboard::setStringFromElsewhere(const QString& text) {
    setItemsFromElsewhere({PasteboardItem{{{PasteboardType::plainText, text.toUtf8()}}}});
}

}  // namespace vm
