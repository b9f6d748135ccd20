#include "tests/support/TestServices.h"

#include <QDir>

namespace vm::test {

TestServices::TestServices(bool inMemoryPreferences) {
    auto clock = std::make_unique<ManualClock>();
    m_clock = clock.get();
    auto queue = std::make_unique<ManualMainQueue>(m_clock);
    m_queue = queue.get();
    QDir(m_dir.path()).mkpath(QStringLiteral("tmp"));
    auto context = ProcessContext::fixed({}, {QStringLiteral("vellumark-tests")}, m_dir.filePath(QStringLiteral("tmp")),
                                         m_dir.filePath(QStringLiteral("config")), m_dir.filePath(QStringLiteral("data")));
    std::unique_ptr<PreferenceStore> prefs;
    if (inMemoryPreferences) prefs = PreferenceStore::inMemory(m_queue);
    m_services = AppServices::make(std::move(clock), std::move(queue), std::move(context), std::move(prefs));
}

QString fixturePath(const QString& relative) {
    const QString root = qEnvironmentVariable("VELLUMARK_SOURCE_DIR");
    return QDir(root).filePath(QStringLiteral("tests/fixtures/") + relative);
}

}  // namespace vm::test
