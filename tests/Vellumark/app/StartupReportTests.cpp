// The start-up report that lets a benchmark time the start from outside.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include "Vellumark/app/StartupReport.h"
#include "Vellumark/app/WorkspaceWindow.h"
#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "Vellumark/templates/TemplateLibraryStore.h"
#include "platform/core/Files.h"
#include "platform/desktop/SystemEvents.h"
#include "tests/Vellumark/templates/TemplateTestSupport.h"
#include "tests/support/TestServices.h"

namespace vm {
namespace {

// Without its variable nothing is watched. With it, the window's first frame and then the first
// card of the library's list are told once each, after they are painted, on the descriptor it
// names, which is closed after the list; the variable is not handed on to programs started later.
TEST(StartupReportTest, TellsTheFirstFrameAndTheListOnceWhenAsked) {
    test::TestServices t;
    t.preferences().setBool(ShellState::hideOnboardingWhenAccessibleKey, true);
    const QList<TemplateFolder> folders = {
        test::makeFolder(1, QStringLiteral("주일"),
                         {test::makeTemplate(2, QStringLiteral("인사")), test::makeTemplate(3, QStringLiteral("광고"))}),
        test::makeFolder(4, QStringLiteral("수요"), {test::makeTemplate(5, QStringLiteral("축도"))})};
    const QString library =
        TemplateLibraryStore::libraryPath(t.services().environment->applicationSupportDirectory());
    ASSERT_TRUE(Files::createPrivateDirectory(QFileInfo(library).path()));
    ASSERT_TRUE(Files::writeAtomically(library, TemplateLibraryCodec::encode(folders).value()));

    qunsetenv(StartupReport::kVariable);
    EXPECT_EQ(StartupReport::fromEnvironment(*QCoreApplication::instance()), nullptr);

    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_NONBLOCK), 0);
    qputenv(StartupReport::kVariable, QByteArray::number(pipe[1]));
    const auto report = StartupReport::fromEnvironment(*QCoreApplication::instance());
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(qEnvironmentVariableIsSet(StartupReport::kVariable));

    NotificationCenter notifications;
    ManualSystemEvents events;
    WorkspaceWindow window(t.services(), notifications, events);
    window.show();
    QByteArray told;
    bool closed = false;
    for (int turn = 0; turn < 50 && !closed; ++turn) {
        t.queue().runUntilIdle();
        QCoreApplication::processEvents();
        char buffer[64];
        ssize_t n;
        while ((n = ::read(pipe[0], buffer, sizeof buffer)) > 0) told.append(buffer, n);
        closed = n == 0;  // no writer left
    }
    ::close(pipe[0]);
    EXPECT_TRUE(closed);
    EXPECT_EQ(told, QByteArray("frame\nlist 3\n"));
}

}  // namespace
}  // namespace vm
