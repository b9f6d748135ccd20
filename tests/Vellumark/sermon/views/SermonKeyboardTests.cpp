// The worship-materials screen by keyboard alone, with its resources ready: each kind with its
// pickers, and a passage's preview card, walked with Tab in the light and the dark palette.

#include <gtest/gtest.h>

#include "Vellumark/sermon/SermonRecentQueries.h"
#include "Vellumark/sermon/views/SermonInputCards.h"
#include "Vellumark/sermon/views/SermonMaterialsView.h"
#include "tests/Vellumark/sermon/views/SermonViewsFixture.h"
#include "tests/support/FocusWalk.h"

namespace vm {
namespace {

using namespace Qt::StringLiterals;

class SermonKeyboardTest : public test::SermonViewsFixture {
protected:
    SermonKeyboardTest() { prepareInitialResources(); }
};

// Each palette walks a session of its own: the walk starts where a person starts.
class SermonKeyboardWalk : public SermonKeyboardTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SermonKeyboardWalk, EveryKindIsWalkedInReadingOrderWithEveryStopShown) {
    {
        const char* appearance = GetParam() ? "dark" : "light";
        const QPalette palette = GetParam() ? test::darkPalette() : QApplication::palette();
        const test::ProgramLook look(palette);
        auto* view = new SermonMaterialsView(context);
        test::ReadingOrderHost host(view);
        host.resize(1100, 800);
        host.show();
        settle();
        preview(SermonMaterialKind::bible, u"창 1:1"_s);
        for (SermonMaterialKind kind : allSermonMaterialKinds()) {
            SCOPED_TRACE(std::string(appearance) + " " + SermonRecentQueryList::memberName(kind).toStdString());
            view->kindRow(kind)->click();
            settle();
            test::FocusWalkOptions options;
            if (const QString folder = qEnvironmentVariable("VELLUMARK_VIEW_PICTURES"); !folder.isEmpty())
                options.picturesPrefix =
                    folder + QStringLiteral("/sermon-walk-%1-%2").arg(SermonRecentQueryList::memberName(kind), QString::fromLatin1(appearance));
            const test::FocusWalk walk = test::walkTabOrder(&host, view->kindRow(SermonMaterialKind::bible), options);
            EXPECT_TRUE(walk.faults.isEmpty()) << walk.report();
            EXPECT_TRUE(walk.cameRound) << walk.report();
            // The kind's own card has stops of its own (its pickers among them).
            int inCard = 0;
            for (const test::FocusWalkStop& stop : walk.stops)
                if (view->inputCard(kind)->isAncestorOf(stop.widget)) ++inCard;
            EXPECT_GE(inCard, 3) << walk.report();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, SermonKeyboardWalk, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace vm
