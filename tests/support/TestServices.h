#pragma once

#include <QTemporaryDir>
#include <memory>

#include "Vellumark/pages/AppServices.h"

namespace vm::test {

// Services for one test: a private temporary folder standing in for the person's
// folders, a manual clock and a main queue in virtual time, test mode off.
class TestServices {
public:
    // `inMemoryPreferences`: a store with no file; otherwise the environment's file store.
    explicit TestServices(bool inMemoryPreferences = true);

    AppServices& services() { return *m_services; }
    ManualMainQueue& queue() { return *m_queue; }
    ManualClock& clock() { return *m_clock; }
    PreferenceStore& preferences() { return *m_services->preferences; }
    DiagnosticsStore& diagnostics() { return *m_services->diagnostics; }
    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    ManualClock* m_clock = nullptr;
    ManualMainQueue* m_queue = nullptr;
    std::unique_ptr<AppServices> m_services;
};

// The folder of the test fixtures in the source tree.
QString fixturePath(const QString& relative);

}  // namespace vm::test
