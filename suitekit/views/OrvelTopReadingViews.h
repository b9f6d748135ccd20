#pragma once

#include <functional>

#include "suitekit/OrvelTopReading.h"
#include "suitekit/views/OrvelViewParts.h"

namespace vm {

using OrvelAction = std::function<void()>;

// The full top-reading banner: a padded block with a scrollable, selectable passage and its
// actions. It only shows the snapshot it is given and reports the person's choices.
class OrvelTopReadingView : public orvel::ContentHost {
    Q_OBJECT
public:
    OrvelTopReadingView(OrvelTopReadingSnapshot snapshot, OrvelAction chooseAnother = {},
                        OrvelAction openFullReading = {}, OrvelAction retry = {}, QWidget* parent = nullptr);

    const OrvelTopReadingSnapshot& snapshot() const { return m_snapshot; }
    // Replaces the shown content as a whole.
    void setSnapshot(OrvelTopReadingSnapshot snapshot);

private:
    void rebuild();

    OrvelTopReadingSnapshot m_snapshot;
    OrvelAction m_chooseAnother, m_openFullReading, m_retry;
};

// The top-reading banner as one strip for a window header: a state icon beside a few lines.
class OrvelTopReadingCompactView : public orvel::ContentHost {
    Q_OBJECT
public:
    OrvelTopReadingCompactView(OrvelTopReadingSnapshot snapshot, OrvelAction chooseAnother,
                               OrvelAction openFullReading, OrvelAction openUnavailableFullReading,
                               OrvelAction retry, QWidget* parent = nullptr);
    // Only a retry; the reading actions are absent.
    OrvelTopReadingCompactView(OrvelTopReadingSnapshot snapshot, OrvelAction retry, QWidget* parent = nullptr)
        : OrvelTopReadingCompactView(std::move(snapshot), {}, {}, {}, std::move(retry), parent) {}

    const OrvelTopReadingSnapshot& snapshot() const { return m_snapshot; }
    void setSnapshot(OrvelTopReadingSnapshot snapshot);

private:
    void rebuild();

    OrvelTopReadingSnapshot m_snapshot;
    OrvelAction m_chooseAnother, m_openFullReading, m_retry, m_openUnavailableFullReading;
};

}  // namespace vm
