#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace vm {

class MainQueue;
class PreferenceStore;

// What the environment is read from: the process's variables, arguments and folders.
// Tests build one by hand; the program takes the real process's.
struct ProcessContext {
    std::function<std::optional<QString>(const QString&)> variable;  // nothing when unset
    QStringList arguments;                                           // the program path included
    QString temporaryDirectory;
    QString configHome;  // $XDG_CONFIG_HOME
    QString dataHome;    // $XDG_DATA_HOME

    static ProcessContext current(const QStringList& arguments);
    // A context over a fixed variable table, for tests.
    static ProcessContext fixed(QHash<QString, QString> variables, QStringList arguments,
                                QString temporaryDirectory, QString configHome = {}, QString dataHome = {});
};

// Tells the rest of the program in which kind of process it runs: test mode, the
// preference store every store uses, and the support folder. In test mode both are
// per-session locations below the temporary folder and never the person's own.
class AppEnvironment {
public:
    AppEnvironment(ProcessContext context, MainQueue* queue);
    ~AppEnvironment();
    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

    bool isTesting() const { return m_isTesting; }
    // The preference store, made at first use.
    PreferenceStore& defaults();
    // "Vellumark", or "Vellumark.Tests." and the session in test mode.
    QString defaultsSuiteName() const;
    // Computed on every read; creates nothing on disk.
    QString applicationSupportDirectory() const;
    // A variable of the process environment, nothing when unset (test-mode fixtures read theirs
    // here, so tests can give their own).
    std::optional<QString> variable(const QString& name) const {
        return m_context.variable ? m_context.variable(name) : std::nullopt;
    }

    static bool isTestProcess(const std::function<std::optional<QString>(const QString&)>& variable,
                              const QStringList& arguments);
    static std::optional<QString> validatedTestingDirectory(const QString& path, const QString& session,
                                                            const QString& temporaryDirectory);

    static inline const QString kProductName = QStringLiteral("Vellumark");

private:
    const QString& testSession() const;
    QString testRootFor(const QString& session) const;
    QString fallbackTestRoot() const;

    ProcessContext m_context;
    MainQueue* m_queue;
    bool m_isTesting;
    mutable std::optional<QString> m_testSession;
    mutable std::optional<QString> m_fallbackRoot;
    std::unique_ptr<PreferenceStore> m_defaults;
};

}  // namespace vm
