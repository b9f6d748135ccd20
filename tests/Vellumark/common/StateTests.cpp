/*
 * Checks the observable state behind the views: what a field reads, when it announces a change,
 * and how a change of a field opens or closes a dialog. SampleSlice serves two groups of tests,
 * with an in-memory store for its preference fields and without a store for the coordinator, which
 * follows its sheet field. Signals are compared by the field names they carry, and the
 * coordinator's calls by the order in which they reach a log.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Vellumark/common/MainMode.h"
#include "Vellumark/common/PresentationCoordinator.h"
#include "Vellumark/common/StatusLine.h"
#include "tests/support/QtPrinters.h"

namespace vm {
namespace {

// Q_OBJECT in a source file needs the moc output included at the end of this file; without it the
// class would not link.
class SampleSlice : public StateSlice {
    Q_OBJECT
public:
    // Ties the key to the field name, so that a write made straight to the store is announced as a
    // change of "flag".
    explicit SampleSlice(PreferenceStore* store) : StateSlice(store) { bindPreference(flagKey, "flag"); }

    VM_PREFERENCE_FIELD(bool, flag, setFlag, "Sample.flag", true)
    VM_PREFERENCE_FIELD(double, size, setSize, "Sample.size", 5.0)
    VM_STATE_FIELD(std::optional<QString>, sheet, setSheet, std::nullopt)
};

// The first argument of the changed signal is the name of the field.
QStringList changedFields(const QSignalSpy& spy) {
    QStringList fields;
    for (const auto& arguments : spy) fields << arguments.at(0).toString();
    return fields;
}

TEST(StatusLineTest, StartsReadyAndEmitsOnlyOnChange) {
    StatusLine line;
    EXPECT_EQ(line.status(), QStringLiteral("Vellumark 준비 완료"));
    QSignalSpy spy(&line, &StateSlice::changed);
    line.setStatus(QStringLiteral("템플릿 검색 입력 준비"));
    line.setStatus(QStringLiteral("템플릿 검색 입력 준비"));
    EXPECT_EQ(changedFields(spy), QStringList{QStringLiteral("status")});
}

TEST(StatusLineTest, FailureMarkIsAnyCrossInTheMessage) {
    // The cross counts in the middle of a message as well as at its start, while the warning sign
    // is no failure.
    const struct {
        const char* status;
        bool failure;
    } cases[] = {
        {"✅ 템플릿을 저장했습니다.", false}, {"❌ 내보내기 실패: 디스크가 가득 찼습니다", true},
        {"일부 항목 ❌ 실패", true},          {"⚠️ Pages 문서를 찾지 못했습니다.", false},
        {"템플릿 검색 입력 준비", false},
    };
    // One line takes all the messages in turn, so the cases after a failure also show that the
    // mark goes away again.
    StatusLine line;
    for (const auto& c : cases) {
        line.setStatus(QString::fromUtf8(c.status));
        EXPECT_EQ(line.showsFailure(), c.failure) << c.status;
    }
}

TEST(BusyFlagsTest, AnyOfTheThreeFlagsMeansBusy) {
    using Setter = void (BusyFlags::*)(const bool&);
    for (Setter setter : {&BusyFlags::setIsAIRunning, &BusyFlags::setIsAIProposalPlacementInProgress,
                          &BusyFlags::setIsSermonInserting}) {
        // Fresh flags in each pass, so each flag has to mean busy on its own.
        BusyFlags flags;
        EXPECT_FALSE(flags.isBusy());
        (flags.*setter)(true);
        EXPECT_TRUE(flags.isBusy());
    }
}

TEST(StateSliceTest, PreferenceFieldReadsThroughTheStoreWithoutWritingDefaults) {
    auto store = PreferenceStore::inMemory();
    SampleSlice slice(store.get());
    EXPECT_TRUE(slice.flag());
    EXPECT_EQ(slice.size(), 5.0);
    // Reading gave the default of true without storing it.
    EXPECT_FALSE(store->contains(SampleSlice::flagKey));

    // A value of another type reads as absent.
    store->setString(SampleSlice::sizeKey, QStringLiteral("large"));
    // The string cannot be read as a double, so the default of 5.0 applies.
    EXPECT_EQ(slice.size(), 5.0);

    slice.setFlag(false);
    EXPECT_EQ(store->boolValue(SampleSlice::flagKey), std::optional<bool>(false));
}

TEST(StateSliceTest, PreferenceFieldFollowsWritesMadeElsewhere) {
    auto store = PreferenceStore::inMemory();
    SampleSlice slice(store.get());
    QSignalSpy spy(&slice, &StateSlice::changed);
    // The write goes past the slice's setter, yet the slice has to return the new value and
    // announce it once.
    store->setBool(SampleSlice::flagKey, false);
    EXPECT_FALSE(slice.flag());
    EXPECT_EQ(changedFields(spy), QStringList{QStringLiteral("flag")});
    // Writing the stored value again changes nothing.
    slice.setFlag(false);
    EXPECT_EQ(spy.count(), 1);
}

TEST(MainModeTest, RawValuesAreTheLabelsInNavigationOrder) {
    const QStringList labels{QStringLiteral("템플릿"), QStringLiteral("수정 도구"),
                             QStringLiteral("예배 준비 도우미"), QStringLiteral("교리와 장정")};
    // The position ties each label to its mode, so reordering allCases or changing a label fails
    // here. A new mode needs its label in the list to be covered.
    for (qsizetype i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(mainMode::rawValue(mainMode::allCases[i]), labels[i]);
        EXPECT_EQ(mainMode::fromRawValue(labels[i]), mainMode::allCases[i]);
    }
    // Only the exact label is accepted: a trailing space or an English name gives no mode.
    EXPECT_FALSE(mainMode::fromRawValue(QStringLiteral("템플릿 ")));
    EXPECT_FALSE(mainMode::fromRawValue(QStringLiteral("templates")));
}

class PresentationCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The coordinator reads the identity when the field named here changes. The present hook
        // dereferences the sheet, so it may run only while the field holds a value; the clear hook
        // empties the field, which is itself a change the coordinator follows.
        coordinator.bind(&slice, QStringLiteral("sheet"),
                         {.identity = [this] { return slice.sheet(); },
                          .present = [this] { log << QStringLiteral("present ") + *slice.sheet(); },
                          .dismiss = [this] { log << QStringLiteral("dismiss"); },
                          .clear = [this] { slice.setSheet(std::nullopt); },
                          .keepsOpen = [this] { return working; }});
    }

    // No store is needed, as these tests use only the sheet field, which is not a preference.
    SampleSlice slice{nullptr};
    PresentationCoordinator coordinator;
    QStringList log;
    bool working = false;
};

TEST_F(PresentationCoordinatorTest, NewIdentityRebuildsInsteadOfStacking) {
    slice.setSheet(QStringLiteral("a"));
    slice.setSheet(QStringLiteral("b"));
    slice.setSheet(std::nullopt);
    // Going from "a" to "b" dismisses the old dialog before presenting the new one, so two are
    // never open together; emptying the field only dismisses.
    EXPECT_EQ(log, (QStringList{QStringLiteral("present a"), QStringLiteral("dismiss"),
                                QStringLiteral("present b"), QStringLiteral("dismiss")}));
    EXPECT_FALSE(coordinator.shownIdentity(QStringLiteral("sheet")));
}

TEST_F(PresentationCoordinatorTest, ActionRunsBeforeTheFieldIsCleared) {
    slice.setSheet(QStringLiteral("a"));
    std::optional<QString> seen;
    // The action can still read what the dialog was about, because the field is emptied only after
    // it returns.
    coordinator.runAction(QStringLiteral("sheet"), [&] { seen = slice.sheet(); });
    EXPECT_EQ(seen, std::optional<QString>(QStringLiteral("a")));
    EXPECT_FALSE(slice.sheet());

    // An action that asks a follow-up keeps its new value.
    slice.setSheet(QStringLiteral("a"));
    // The action replaces "a" with "follow-up", so the usual clearing must not happen, or the next
    // question would vanish at once.
    coordinator.runAction(QStringLiteral("sheet"), [&] { slice.setSheet(QStringLiteral("follow-up")); });
    EXPECT_EQ(slice.sheet(), std::optional<QString>(QStringLiteral("follow-up")));
    EXPECT_EQ(coordinator.shownIdentity(QStringLiteral("sheet")), slice.sheet());
}

TEST_F(PresentationCoordinatorTest, DialogKeptOpenWhileWorkRunsRefusesToClose) {
    slice.setSheet(QStringLiteral("a"));
    working = true;
    // While keepsOpen returns true the request is refused and the field keeps its value, so the
    // dialog stays.
    EXPECT_FALSE(coordinator.requestClose(QStringLiteral("sheet")));
    EXPECT_TRUE(slice.sheet());
    working = false;
    // The same request now succeeds, which both empties the field and dismisses the dialog.
    EXPECT_TRUE(coordinator.requestClose(QStringLiteral("sheet")));
    EXPECT_FALSE(slice.sheet());
    EXPECT_EQ(log.last(), QStringLiteral("dismiss"));
}

}  // namespace
}  // namespace vm

#include "StateTests.moc"
