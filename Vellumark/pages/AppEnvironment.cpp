/*
 * Decides where the program keeps its support files and preferences, and separates test runs from
 * normal ones. A ProcessContext supplies variables, arguments and base folders, either live or
 * fixed. The constructor settles once whether this is a test process; the session, fallback folder
 * and preference store are made on first use and then kept, so later calls agree. A test folder is
 * accepted only after path, link and ownership checks, otherwise a fallback folder is used.
 */
#include "Vellumark/pages/AppEnvironment.h"

#include <QDir>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/core/PreferenceStore.h"

namespace vm {

namespace {
const QString kTestsFolder = QStringLiteral("Vellumark-Tests");

// Avoids a double slash when the base already ends in one, as "/" does.
QString appended(const QString& base, const QString& component) {
    if (base.endsWith(QLatin1Char('/')))
        return base + component;
    return base + QLatin1Char('/') + component;
}

// A folder below the shared temporary folder is used only when it is this user's own and closed
// to everyone else, or not there yet (its writers create it so).
bool isPrivateOrAbsent(const QString& path) {
    if (Files::isPrivateDirectoryOf(path, ::getuid()))
        return true;
    // lstat does not follow links, so a dangling link counts as present and is refused. Errors
    // other than ENOENT, such as a denied lookup, are refused as well.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
}

// The session folder and the "Vellumark-Tests" folder that holds it.
bool isPrivateTestFolder(const QString& sessionFolder) {
    // For /tmp/Vellumark-Tests/S this checks that folder and then /tmp/Vellumark-Tests.
    return isPrivateOrAbsent(sessionFolder) &&
           isPrivateOrAbsent(sessionFolder.left(sessionFolder.lastIndexOf(QLatin1Char('/'))));
}
}  // namespace

ProcessContext ProcessContext::current(const QStringList& arguments) {
    ProcessContext c;
    // Reads the environment at each call. A variable that is set but empty gives an empty string,
    // not nullopt.
    c.variable = [](const QString& name) -> std::optional<QString> {
        const QByteArray key = name.toLocal8Bit();
        if (!qEnvironmentVariableIsSet(key.constData()))
            return std::nullopt;
        return qEnvironmentVariable(key.constData());
    };
    c.arguments = arguments;
    c.temporaryDirectory = QDir::tempPath();
    c.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    c.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return c;
}

ProcessContext ProcessContext::fixed(QHash<QString, QString> variables, QStringList arguments,
                                     QString temporaryDirectory, QString configHome, QString dataHome) {
    ProcessContext c;
    // The map moves into the closure, so the answers no longer depend on the process environment.
    c.variable = [variables = std::move(variables)](const QString& name) -> std::optional<QString> {
        auto it = variables.constFind(name);
        if (it == variables.constEnd())
            return std::nullopt;
        return *it;
    };
    c.arguments = std::move(arguments);
    c.temporaryDirectory = std::move(temporaryDirectory);
    c.configHome = std::move(configHome);
    c.dataHome = std::move(dataHome);
    return c;
}

bool AppEnvironment::isTestProcess(const std::function<std::optional<QString>(const QString&)>& variable,
                                   const QStringList& arguments) {
    // This variable must be exactly "1"; the two below count as soon as they are set, whatever
    // their value.
    if (variable(QStringLiteral("VELLUMARK_TESTING")) == std::optional<QString>(QStringLiteral("1")))
        return true;
    if (variable(QStringLiteral("XCTestConfigurationFilePath")))
        return true;
    if (variable(QStringLiteral("XCTestBundlePath")))
        return true;
    return arguments.contains(QStringLiteral("--ui-testing"));
}

AppEnvironment::AppEnvironment(ProcessContext context, MainQueue* queue)
    : m_context(std::move(context)),
      m_queue(queue),
      m_isTesting(isTestProcess(m_context.variable, m_context.arguments)) {}

// Defined where PreferenceStore is a complete type, which a unique_ptr to it needs for deletion.
AppEnvironment::~AppEnvironment() = default;

// The session names both the test folder and the preference suite, so a generated one must stay
// the same for the life of this object.
const QString& AppEnvironment::testSession() const {
    if (!m_testSession) {
        // A value that is not a UUID gets a fresh session rather than a shared or guessed one.
        std::optional<QUuid> given;
        if (auto v = m_context.variable(QStringLiteral("VELLUMARK_TEST_SESSION")))
            given = parseUuid(*v);
        m_testSession = given ? uuidString(*given) : newUuidString();
    }
    return *m_testSession;
}

QString AppEnvironment::defaultsSuiteName() const {
    if (!m_isTesting)
        return kProductName;
    return QStringLiteral("Vellumark.Tests.") + testSession();
}

// Accepts only the session's own folder directly under the test root and returns its link-free
// form. If the temporary folder /t is a link to /real/t, both /t/Vellumark-Tests/S and
// /real/t/Vellumark-Tests/S give /real/t/Vellumark-Tests/S.
std::optional<QString> AppEnvironment::validatedTestingDirectory(const QString& path, const QString& session,
                                                                 const QString& temporaryDirectory) {
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    if (!parseUuid(session))
        return std::nullopt;
    const QString standardRoot =
        Files::standardized(appended(Files::standardized(temporaryDirectory), kTestsFolder));
    const QString resolvedRoot = Files::standardized(
        appended(Files::resolvingLinks(Files::standardized(temporaryDirectory)), kTestsFolder));
    const QString candidate = Files::standardized(path);
    const QString expected = appended(resolvedRoot, session);

    const qsizetype slash = candidate.lastIndexOf(QLatin1Char('/'));
    // Compared as text, so the same UUID in another letter case is refused.
    if (slash < 0 || candidate.mid(slash + 1) != session)
        return std::nullopt;
    const QString parent = slash == 0 ? QStringLiteral("/") : candidate.left(slash);
    if (parent != standardRoot && parent != resolvedRoot)
        return std::nullopt;
    // The temporary folder itself may be reached through a link, but from the test root down any
    // link changes the resolved path and refuses the folder.
    if (Files::resolvingLinks(resolvedRoot) != resolvedRoot)
        return std::nullopt;
    if (Files::resolvingLinks(expected) != expected)
        return std::nullopt;
    if (Files::resolvingLinks(candidate) != expected)
        return std::nullopt;
    return expected;
}

QString AppEnvironment::testRootFor(const QString& session) const {
    return appended(appended(m_context.temporaryDirectory, kTestsFolder), session);
}

QString AppEnvironment::fallbackTestRoot() const {
    // Made once per process, private to it, so a linked test folder never redirects us.
    if (!m_fallbackRoot) {
        QByteArray pattern =
            QFile::encodeName(appended(m_context.temporaryDirectory, kTestsFolder)) + "-XXXXXX";
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // buffer, and it creates the folder with access for its owner alone.
        if (char* made = ::mkdtemp(pattern.data())) {
            m_fallbackRoot = QFile::decodeName(made);
        } else {
            m_fallbackRoot =
                appended(m_context.temporaryDirectory, kTestsFolder + QLatin1Char('-') + testSession());
        }
    }
    return *m_fallbackRoot;
}

QString AppEnvironment::applicationSupportDirectory() const {
    if (!m_isTesting)
        return appended(m_context.dataHome, kProductName);
    const QString session = testSession();
    // A given directory that fails a check raises no error: the session's default folder is tried
    // next with the same checks, then the fallback.
    if (auto given = m_context.variable(QStringLiteral("VELLUMARK_TEST_DIRECTORY"))) {
        if (auto ok = validatedTestingDirectory(*given, session, m_context.temporaryDirectory);
            ok && isPrivateTestFolder(*ok))
            return *ok;
    }
    if (auto ok = validatedTestingDirectory(testRootFor(session), session, m_context.temporaryDirectory);
        ok && isPrivateTestFolder(*ok))
        return *ok;
    return appended(fallbackTestRoot(), session);
}

PreferenceStore& AppEnvironment::defaults() {
    if (!m_defaults) {
        QString file;
        if (m_isTesting) {
            // Beside the session's support folder, under the same checked root.
            const QString support = applicationSupportDirectory();
            // Cutting the last component works for the fallback too, where the root is the folder
            // from fallbackTestRoot.
            const QString root = support.left(support.lastIndexOf(QLatin1Char('/')));
            file = PreferenceStore::fileForDomain(root, defaultsSuiteName());
        } else {
            file = PreferenceStore::fileForDomain(appended(m_context.configHome, kProductName), kProductName);
        }
        // Created once, so callers share one store; the reference stays valid as long as this
        // environment does.
        m_defaults = std::make_unique<PreferenceStore>(file, m_queue);
    }
    return *m_defaults;
}

}  // namespace vm
