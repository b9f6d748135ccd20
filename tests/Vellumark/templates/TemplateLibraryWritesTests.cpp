// The ledger of what the library file owes the window: each change by a number of its own, owed
// while it is written or after its write failed, in the file but unconfirmed while the write that
// placed it has not ended, and gone once that write has.
#include <gtest/gtest.h>

#include <functional>

#include "Vellumark/templates/TemplateLibraryWrites.h"
#include "tests/support/DiagnosticsLogCapture.h"

using namespace vm;

namespace {

using State = TemplateLibraryWrites::State;

// "1 writing, 2 in place": each change by its number and state, oldest first.
QString ledger(const QList<TemplateLibraryWrites::Change>& changes) {
    QStringList parts;
    for (const auto& change : changes) {
        // Only writing and failed are tested for, so a change in any other state prints as "in
        // place".
        const char* state = change.state == State::writing ? "writing" : change.state == State::failed ? "failed" : "in place";
        parts.append(QString::number(change.number) + u' ' + QLatin1String(state));
    }
    return parts.join(QStringLiteral(", "));
}

}  // namespace

// Each case runs its steps on a fresh ledger, then compares two views of it: the unsettled changes
// and the owed ones. A change in place but not yet ended shows in the first and not in the second,
// so the two texts differ just where a write has placed something.
TEST(TemplateLibraryWritesTest, EachWriteSettlesExactlyTheChangesItCarried) {
    struct Case {
        const char* label;
        std::function<void(TemplateLibraryWrites&)> run;
        QString unsettled;
        QString owed;
    };
    // The ledger hands out the numbers, starting at 1, so add(w, 2) on a fresh one makes changes 1
    // and 2. The texts start again at 1 with each call, which does no harm because the
    // expectations compare numbers and states only.
    const auto add = [](TemplateLibraryWrites& w, int count) {
        for (int i = 0; i < count; ++i) w.add({QStringLiteral("변경 %1").arg(i + 1)});
    };
    const Case cases[] = {
        {"a failed save fails every change joined into it, not only its newest",
         [&](TemplateLibraryWrites& w) {
             add(w, 2);
             // The number names the newest change the write carried, and the call reaches back
             // over the older ones: 2 fails 1 as well.
             w.failed(2);
         },
         "1 failed, 2 failed", "1 failed, 2 failed"},
        {"a failed save leaves the change made after it being written",
         [&](TemplateLibraryWrites& w) {
             add(w, 3);
             w.failed(2);
         },
         "1 failed, 2 failed, 3 writing", "1 failed, 2 failed, 3 writing"},
        {"a save in place settles the changes it holds, not one made after it began",
         [&](TemplateLibraryWrites& w) {
             add(w, 2);
             w.placed(1);
         },
         "1 in place, 2 writing", "2 writing"},
        {"the end of its write lets the changes it placed go, and keeps one made since",
         [&](TemplateLibraryWrites& w) {
             add(w, 1);
             w.placed(1);
             add(w, 1);
             // Change 2 lies above the number given and is still being written, so only 1 goes.
             w.ended(1);
         },
         "2 writing", "2 writing"},
        {"a later save in place settles the failed changes before it",
         [&](TemplateLibraryWrites& w) {
             add(w, 1);
             w.failed(1);
             add(w, 1);
             // Change 1 had failed, yet the later save carries it too, so placing up to 2 moves
             // both and nothing is owed.
             w.placed(2);
         },
         "1 in place, 2 in place", ""},
        {"a write that fails after its rename leaves the file holding its changes",
         [&](TemplateLibraryWrites& w) {
             add(w, 1);
             w.placed(1);
             // Once in place, a change is not turned back to failed.
             w.failed(1);
         },
         "1 in place", ""},
        {"a write that ends before its rename leaves its changes owed",
         [&](TemplateLibraryWrites& w) {
             add(w, 1);
             w.failed(1);
             // Ending lets go only what was placed; a failed change stays owed.
             w.ended(1);
         },
         "1 failed", "1 failed"},
        {"giving up the failed changes keeps those being written",
         [&](TemplateLibraryWrites& w) {
             add(w, 1);
             w.failed(1);
             add(w, 1);
             w.forgetFailed();
         },
         "2 writing", "2 writing"},
        {"a change dropped is not given its number again: the next one gets a new number",
         [&](TemplateLibraryWrites& w) {
             add(w, 2);
             w.drop(2);
             // Change 1 alone is left here, so a number taken from the count would be 2 again; the
             // expected 3 rules that out.
             add(w, 1);
         },
         "1 writing, 3 writing", "1 writing, 3 writing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TemplateLibraryWrites writes;
        c.run(writes);
        EXPECT_EQ(ledger(writes.unsettled()), c.unsettled);
        EXPECT_EQ(ledger(writes.owed()), c.owed);
    }
}

// The end's log names what the file lacks, and nothing that is in it, confirmed or not.
TEST(TemplateLibraryWritesTest, TheEndNamesOnlyWhatTheFileLacks) {
    test::DiagnosticsLogCapture log;
    TemplateLibraryWrites writes;
    writes.add({QStringLiteral("‘가’ 폴더")});
    // No end follows, so this change is still unsettled when the log is written, though no longer
    // owed.
    writes.placed(1);
    writes.add({QStringLiteral("‘나’ 폴더")});
    writes.logOwedAtEnd();
    EXPECT_TRUE(log.text().contains(QStringLiteral("the program ended before these were written: ‘나’ 폴더")))
        << log.text().toStdString();
    EXPECT_FALSE(log.text().contains(QStringLiteral("‘가’"))) << log.text().toStdString();
}
