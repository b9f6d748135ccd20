/*
 * Checks how a template is captured from Pages, added to the library and pasted back. The tests
 * climb in layers: the request gate alone, then the save flow as plain functions on folder lists,
 * then the controller with copies that the test ends by hand, and last the controller on a
 * simulated Pages with a real library file. A capture passes the gate, waits for its copy, appends
 * a template to the folder named in the request and saves. Because the copy ends later than the
 * call that began it, many cases change something in between: a cancel, a deleted folder, a
 * blocked store or a destroyed controller.
 */
#include <gtest/gtest.h>

#include "Vellumark/pages/PagesMessages.h"
#include "Vellumark/pages/PagesRichTextCodec.h"
#include "platform/styledtext/FontIndex.h"
#include "platform/styledtext/StyledDocument.h"
#include "tests/Vellumark/templates/TemplateControllerScene.h"

using namespace vm;
using namespace vm::test;
using Controller = TemplateLibraryController;
using Gate = TemplateCaptureRequestGate;
namespace Flow = TemplateCaptureSaveFlow;

namespace {

// --- The gate --------------------------------------------------------------------------

struct GateRun {
    // Started copies wait here until a test ends one by its index, so results can arrive late, out
    // of order or twice.
    HeldCopies copies;
    // One "index:text" entry for each result the gate lets through, with the error description in
    // place of the text on failure.
    QStringList delivered;
    bool perform(Gate& gate) {
        // Read before the gate runs, because a started copy joins the pending list. The count is
        // therefore the index of the copy about to start: 0 for the first, 1 for the second. The
        // callback keeps a pointer to this object, so a GateRun has to outlive its held copies.
        const qsizetype n = copies.pending.size();
        return gate.perform(copies.operation(), [this, n](Result<PagesBridge::CopyResult> r) {
            delivered.append(QStringLiteral("%1:%2").arg(n).arg(r ? r->text : r.error().description()));
        });
    }
};

// Each case gets its own gate and copies, runs its steps, then compares both the delivered list
// and whether the gate is still busy. Checking both matters: a stale result could be dropped
// correctly and still free the gate by mistake.
TEST(TemplateCaptureGate, OneCaptureAtATimeAndOnlyItsOwnResultCounts) {
    struct Case {
        const char* name;
        std::function<void(Gate&, GateRun&)> steps;
        QStringList delivered;
        bool capturingAfter;
    };
    const QList<Case> cases = {
        {"a result ends the capture",
         [](Gate& g, GateRun& r) {
             EXPECT_TRUE(r.perform(g));
             r.copies.succeed(0, QStringLiteral("가"));
         },
         {"0:가"}, false},
        {"a second capture is refused and its copy never starts",
         [](Gate& g, GateRun& r) {
             EXPECT_TRUE(r.perform(g));
             EXPECT_FALSE(r.perform(g));
             // The refusal has to come before the copy operation is called. A second copy started
             // here would touch the clipboard while the first is still using it.
             EXPECT_EQ(r.copies.pending.size(), 1);
             r.copies.succeed(0, QStringLiteral("가"));
         },
         {"0:가"}, false},
        {"a failure is delivered too",
         [](Gate& g, GateRun& r) {
             EXPECT_TRUE(r.perform(g));
             r.copies.failWith(0, QStringLiteral("실패"));
         },
         {"0:실패"}, false},
        {"a cancelled capture's result is dropped",
         [](Gate& g, GateRun& r) {
             EXPECT_TRUE(r.perform(g));
             g.cancel();
             r.copies.succeed(0, QStringLiteral("가"));
         },
         {}, false},
        {"after a cancel only the later capture counts",
         [](Gate& g, GateRun& r) {
             EXPECT_TRUE(r.perform(g));
             g.cancel();
             EXPECT_TRUE(r.perform(g));
             // The cancelled copy finishes while the later capture is running. Its result must not
             // be delivered, and it must not end the later capture either, which the next line
             // checks.
             r.copies.succeed(0, QStringLiteral("옛"));
             EXPECT_TRUE(g.isCapturing());
             r.copies.succeed(1, QStringLiteral("새"));
         },
         {"1:새"}, false},
        {"a second completion of one copy changes nothing",
         [](Gate& g, GateRun& r) {
             EXPECT_TRUE(r.perform(g));
             r.copies.succeed(0, QStringLiteral("가"));
             EXPECT_TRUE(r.perform(g));
             // Copy 0 completes again while copy 1 holds the gate. Nothing is added to the list,
             // and the gate stays busy because copy 1 has not ended.
             r.copies.succeed(0, QStringLiteral("또"));
         },
         {"0:가"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gate gate;
        GateRun run;
        c.steps(gate, run);
        EXPECT_EQ(run.delivered, c.delivered);
        EXPECT_EQ(gate.isCapturing(), c.capturingAfter);
    }
}

// A token stands for one capture: while it is outstanding no other can begin, an unrelated token
// does not release it, and it can be consumed once.
TEST(TemplateCaptureGate, TokensAndAGateThatIsGone) {
    Gate gate;
    const auto first = gate.begin();
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(gate.begin().has_value());
    EXPECT_FALSE(gate.consume(Gate::Token{QUuid::createUuid()}));
    EXPECT_TRUE(gate.consume(*first));
    EXPECT_FALSE(gate.consume(*first));
    // A new capture gets a different token, so a late result carrying the spent one cannot pass
    // for the current capture.
    EXPECT_NE(gate.begin(), first);

    // Declared outside the inner block so that the held copy outlives the gate. Its completion
    // then reaches a callback whose gate no longer exists, and has to end without a delivery.
    GateRun run;
    {
        Gate shortLived;
        EXPECT_TRUE(run.perform(shortLived));
    }
    run.copies.succeed(0, QStringLiteral("늦은 결과"));
    EXPECT_TRUE(run.delivered.isEmpty());
}

// --- The save flow ---------------------------------------------------------------------

TEST(TemplateCaptureFlow, PrepareTrimsAndNeedsAFolder) {
    // Trimming covers line breaks and tabs as well as spaces. A name left empty by it gives no
    // request, just like a missing folder, so the caller has one condition to test before starting
    // a copy.
    EXPECT_EQ(Flow::prepare(QStringLiteral(" \n인사 말씀\t"), uuidFor(1)),
              (Flow::Request{QStringLiteral("인사 말씀"), uuidFor(1)}));
    EXPECT_EQ(Flow::prepare(QStringLiteral(" \n "), uuidFor(1)), std::nullopt);
    EXPECT_EQ(Flow::prepare(QStringLiteral("인사"), std::nullopt), std::nullopt);
}

// Names are made unique within the target folder alone. Folder 1 holds "N" and "N (2)", so a new
// "N" becomes "N (3)"; folder 4 is empty, so "N" stays as it is. The preview is the trimmed text,
// or a fixed label when nothing but whitespace was copied.
TEST(TemplateCaptureFlow, AppendingNamesPreviewsAndChecks) {
    const QList<TemplateFolder> folders = {
        makeFolder(1, QStringLiteral("주일"),
                   {makeTemplate(2, QStringLiteral("N")), makeTemplate(3, QStringLiteral("N (2)"))}),
        makeFolder(4, QStringLiteral("수요"))};
    const QList<StoredPasteboardItem> items = {
        item(QStringLiteral("public.rtf"), "{\\rtf1 x}"), item(QStringLiteral("public.tiff"), QByteArray(3, '\0'))};
    // A day later than the shared fixed date, so the check on the creation time shows that the
    // passed time is used.
    const QDateTime now = fixedDate().addDays(1);
    struct Case {
        const char* name;
        QString requestName;
        int folder;
        QString text;
        QString expectedName;
        QString expectedPreview;
        QString error;  // empty: succeeds
    };
    const QList<Case> cases = {
        {"taken twice in its folder", "N", 1, "\n\n본문\n", "N (3)", "본문", {}},
        {"free in another folder", "N", 4, "본문", "N", "본문", {}},
        {"picture only", "그림", 4, " \n\t", "그림", Flow::kPictureOnlyPreview, {}},
        // Half a surrogate pair from the copied text is kept as the file can hold it.
        {"half a pair in the text", "N", 4, QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), "N",
         QStringLiteral("a\uFFFDb"), {}},
        {"folder gone", "N", 9, "본문", {}, {}, "폴더를 하나로 식별할 수 없어 변경을 중단했습니다."},
        {"a suffix past the name limit", QString(240, u'가'), 1, "본문", {}, {}, "폴더와 템플릿 이름은 1~240자여야 합니다."},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        auto f = folders;
        // The 240-character name is itself within the limit. Placing a template of that name in
        // the folder forces a suffix, and " (2)" would make it 244 characters, so the request
        // fails instead of cutting the name short.
        if (c.requestName.size() == 240) f[0].templates.append(makeTemplate(5, c.requestName));
        const auto result = Flow::appendingCapturedTemplate({c.requestName, uuidFor(c.folder)}, c.text, items, f, now);
        if (!c.error.isEmpty()) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().description(), c.error);
            continue;
        }
        ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
        // Successful cases target folder 1 or folder 4, at positions 0 and 1. That makes 1 - index
        // the other folder, which must come back unchanged.
        const qsizetype index = c.folder == 1 ? 0 : 1;
        ASSERT_EQ((*result)[index].templates.size(), f[index].templates.size() + 1);
        // New templates go to the end of the folder, so existing ones keep their order.
        const SavedTemplate& added = (*result)[index].templates.last();
        EXPECT_EQ(added.name, c.expectedName);
        EXPECT_EQ(added.preview, c.expectedPreview);
        EXPECT_EQ(added.pasteboardItems, items);
        EXPECT_EQ(added.createdAt, now);
        EXPECT_EQ((*result)[1 - index], f[1 - index]);
    }
}

// --- Capture through the controller ----------------------------------------------------

class TemplateCaptureTest : public ::testing::Test, protected ControllerScene {
protected:
    // Holds the copies started by saveTemplate() until the test ends them, which leaves time to
    // act while a capture is running.
    HeldCopies copies;
    void SetUp() override {
        loadLibrary();
        state.setSelectedFolderID(uuidFor(5));
        // Differs from the name the tests pass to saveTemplate(), so the template's name can be
        // told apart from the input field. The field is cleared after a successful capture and
        // kept after a refusal.
        state.setNewTemplateName(QStringLiteral("입력한 이름"));
    }
};

TEST_F(TemplateCaptureTest, SecondSaveWhileCopyingAddsOneTemplate) {
    controller->saveTemplate(QStringLiteral("광고"), copies.operation());
    EXPECT_EQ(status.status(), Controller::kCapturing);
    // The second request changes the status but leaves the running capture alone: one copy is
    // pending, and its result is still accepted below.
    controller->saveTemplate(QStringLiteral("광고"), copies.operation());
    EXPECT_EQ(status.status(), Controller::kCaptureAlreadyRunning);
    ASSERT_EQ(copies.pending.size(), 1);
    copies.succeed(0, QStringLiteral(" 이번 주 광고 "), {item(QStringLiteral("public.rtf"), "r")});
    EXPECT_EQ(status.status(), Controller::kCaptured);
    // "광고" is already taken in the first folder, but the capture goes to the second, so it gets no
    // suffix.
    EXPECT_EQ(shape(state.folders()), QStringLiteral("주일[인사,광고,축도] 수요[인사,광고]"));
    EXPECT_EQ(state.folders()[1].templates.last().preview, QStringLiteral("이번 주 광고"));
    // Compares the file with the folders in memory, so the capture has to be written out and not
    // just shown.
    EXPECT_EQ(fileFolders(), state.folders());
    EXPECT_TRUE(state.newTemplateName().isEmpty());
}

// Covers two moments of refusal: before a copy starts, when input is missing, and after it ends,
// when the library or the window has changed. Either way no template named "새 광고" may appear, the
// input field keeps its text and the gate is free for another try.
TEST(TemplateCapture, RefusalsBeforeAndAfterTheCopyLeaveTheLibrary) {
    using Step = std::function<void(ControllerScene&, HeldCopies&)>;
    struct Case {
        const char* name;
        Step beforeCopy;
        QString typedName;
        Step copyEnds;  // empty: no copy may start
        QString status;
    };
    const QList<Case> cases = {
        {"blank name", {}, QStringLiteral("  "), {}, Controller::kCaptureNeedsName},
        {"no folder selected", [](auto& s, auto&) { s.state.setSelectedFolderID(std::nullopt); },
         QStringLiteral("새 광고"), {}, Controller::kCaptureNeedsName},
        {"the bridge fails", {}, QStringLiteral("새 광고"), [](auto&, auto& c) { c.failWith(0, PagesMessages::busy); },
         QStringLiteral("❌ ") + PagesMessages::busy},
        {"the folder was deleted meanwhile", {}, QStringLiteral("새 광고"),
         [](auto& s, auto& c) {
             // The folder to delete is set first, since deleteFolder() takes no argument. The
             // capture asked for this folder while it existed, so the lookup has to happen again
             // when the copy ends.
             s.state.setDeletingFolder(s.state.folders()[1]);
             s.controller->deleteFolder();
             c.succeed(0, QStringLiteral("본문"));
         },
         QStringLiteral("❌ 폴더를 하나로 식별할 수 없어 변경을 중단했습니다.")},
        {"the library became read-only meanwhile", {}, QStringLiteral("새 광고"),
         [](auto& s, auto& c) {
             // Changing the file behind the store's back is not enough by itself. The next call
             // makes the store notice and block writes; its result is discarded because that side
             // effect is what the case needs.
             s.writeFromElsewhere();
             (void)s.state.libraryStore->ensureUnchangedOnDisk();
             c.succeed(0, QStringLiteral("본문"));
         },
         QStringLiteral("❌ ") + TemplateLibraryError::writesBlocked().description()},
        // 52 MB of captured data is within the content limit, but its base64 text is not.
        {"the written file would pass the size limit", {}, QStringLiteral("새 광고"),
         [](auto&, auto& c) {
             // Four types of 13,000,000 bytes make 52,000,000 bytes. Base64 turns each 3 bytes
             // into 4 characters, so the file would need about 69,300,000 characters for the data
             // alone, more than 64 MB even when counted as 67,108,864 bytes.
             StoredPasteboardItem large;
             for (const char* type : {"public.rtf", "public.html", "public.tiff", "public.png"})
                 large.dataByType.insert(QString::fromLatin1(type), QByteArray(13'000'000, 'x'));
             c.succeed(0, QStringLiteral("본문"), {large});
         },
         QStringLiteral("❌ 라이브러리가 64 MB를 초과합니다. 폴더를 별도로 내보내 보관해 주세요.")},
        {"the window went away meanwhile", {}, QStringLiteral("새 광고"),
         [](auto& s, auto& c) {
             // A cancelled capture reports nothing, so the status keeps the text set when the copy
             // began.
             s.state.templateCaptureRequests.cancel();
             c.succeed(0, QStringLiteral("본문"));
         },
         Controller::kCapturing},
        {"the controller is gone", {}, QStringLiteral("새 광고"),
         [](auto& s, auto& c) {
             // The gate belongs to the state, which outlives the controller. The late result must
             // not reach the destroyed controller, and the gate must still end up free.
             s.controller.reset();
             c.succeed(0, QStringLiteral("본문"));
         },
         Controller::kCapturing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because the steps delete folders, block the store or destroy
        // the controller, and the next case needs none of that.
        ControllerScene s;
        HeldCopies copies;
        s.loadLibrary();
        s.state.setSelectedFolderID(uuidFor(5));
        s.state.setNewTemplateName(QStringLiteral("입력한 이름"));
        if (c.beforeCopy) c.beforeCopy(s, copies);
        if (s.controller) s.controller->saveTemplate(c.typedName, copies.operation());
        // A wrong count stops the test here, before copyEnds uses index 0 of the pending list.
        ASSERT_EQ(copies.pending.size(), c.copyEnds ? 1 : 0);
        if (c.copyEnds) c.copyEnds(s, copies);
        EXPECT_EQ(s.status.status(), c.status);
        EXPECT_FALSE(s.state.templateCaptureRequests.isCapturing());
        EXPECT_EQ(s.state.newTemplateName(), QStringLiteral("입력한 이름"));
        for (const auto& f : s.state.folders())
            for (const auto& t : f.templates) EXPECT_NE(t.name, QStringLiteral("새 광고")) << f.name.toStdString();
    }
}

TEST_F(TemplateCaptureTest, AFailedSaveKeepsTheTemplateUnsaved) {
    // Set after SetUp() has loaded the library, so the write made by the capture is the one that
    // fails. The template then stays in memory and the library is marked as unsaved, which keeps
    // the captured content available.
    fs.failingWrites = {QStringLiteral("TemplateLibrary.json")};
    controller->saveTemplate(QStringLiteral("광고"), copies.operation());
    copies.succeed(0, QStringLiteral("본문"));
    EXPECT_EQ(shape(state.folders()), QStringLiteral("주일[인사,광고,축도] 수요[인사,광고]"));
    EXPECT_TRUE(state.libraryHasUnsavedChanges());
    EXPECT_TRUE(status.status().startsWith(QStringLiteral("❌ ") + Controller::kSaveIssuePrefix));
}

// --- End to end on the simulated Pages ------------------------------------------------

// A document "오늘 인사 드립니다" with "인사" in bold, the person's clipboard, and a window
// whose library is a real file.
class TemplateRoundTripTest : public ::testing::Test {
protected:
    static inline const QString kUserClipboard = QStringLiteral("사용자 클립보드");
    TestServices t;
    TemplateLibraryState state;
    StatusLine status;
    // Declared after the services, state and status it is built from. Members are destroyed in
    // reverse order, so the controller goes first, while the others still exist.
    TemplateLibraryController controller{t.services(), state, status};
    Font plain = FontIndex::shared().font(QStringLiteral("DejaVuSans"), 12).value_or(styled::defaultRTFFont());
    Font bold = FontIndex::shared().font(QStringLiteral("DejaVuSans-Bold"), 12).value_or(Font{});

    void SetUp() override {
        // Without a real bold font the later bold check would say nothing about the paste, so a
        // missing font stops the setup.
        ASSERT_TRUE(bold.isBold());
        state.libraryStore = std::make_unique<TemplateLibraryStore>(
            TemplateLibraryStore::libraryPath(t.root()), TemplateLibraryFileAccess::live());
        // Set before loadLibrary() so that the load already runs in this mode. The tests select no
        // folder themselves and rely on the load leaving one selected, since a capture needs it.
        controller.setJobMode(SerialJobQueue::Mode::inPlace);
        controller.loadLibrary();
        t.pages().addWindow({QStringLiteral("설교.pages"), QStringLiteral("file:///tmp/설교.pages"),
                             QStringLiteral("x"), {0, 0}});
        AttributedString content;
        content.append(QStringLiteral("오늘 "), {{attr::font, plain}});
        content.append(QStringLiteral("인사"), {{attr::font, bold}});
        content.append(QStringLiteral(" 드립니다"), {{attr::font, plain}});
        t.pages().setContent(content);
        t.pasteboard().setStringFromElsewhere(kUserClipboard);
    }
    // Gives null where the position has no font attribute, so callers check for that before
    // reading the font.
    const Font* fontAt(qsizetype i) {
        const auto* value = t.pages().content().attributeAt(attr::font, i);
        return value ? &std::get<Font>(*value) : nullptr;
    }
    // Returns a copy, so a test can keep the record after replacing the store. Calling it before a
    // capture would read from an empty list.
    SavedTemplate captured() { return state.folders().first().templates.first(); }
    void capture() {
        // Position 3, length 2: "오늘 " takes positions 0 to 2, so this selects exactly the bold
        // "인사".
        t.pages().setSelection({3, 2});
        controller.saveTemplate(QStringLiteral(" 인사 "));
        t.queue().runUntilIdle();
        ASSERT_EQ(status.status(), Controller::kCaptured);
    }
};

TEST_F(TemplateRoundTripTest, CapturedBoldWordIsPastedBackAtTheCaret) {
    capture();
    // The library file holds the copied items unchanged.
    const auto onDisk = TemplateLibraryStore(TemplateLibraryStore::libraryPath(t.root()),
                                             TemplateLibraryFileAccess::live())
                            .load()
                            .value();
    ASSERT_EQ(onDisk.first().templates.size(), 1);
    EXPECT_EQ(onDisk.first().templates.first().name, QStringLiteral("인사"));
    EXPECT_EQ(onDisk.first().templates.first().preview, QStringLiteral("인사"));
    EXPECT_EQ(onDisk.first().templates.first().pasteboardItems, captured().pasteboardItems);
    EXPECT_TRUE(captured().pasteboardItems.first().dataByType.contains(PasteboardType::rtf));
    // Copying from Pages goes through the clipboard, so the person's own content has to be back
    // once the capture is done. The same check follows the paste below.
    EXPECT_EQ(t.pasteboard().string(), kUserClipboard);

    t.pages().setSelection({t.pages().text().size(), 0});  // the caret at the end
    controller.insertTemplate(captured());
    // The paste has only been queued at this point. The success text may appear only after the
    // queue has run.
    EXPECT_EQ(status.status(), QStringLiteral("인사 삽입 중…"));
    t.queue().runUntilIdle();
    EXPECT_EQ(status.status(), QStringLiteral("✅ 인사 삽입 완료"));
    EXPECT_EQ(t.pages().text(), QStringLiteral("오늘 인사 드립니다인사"));
    // The text grows from 10 to 12 characters, so the pasted word starts at 10. Its bold font
    // shows that formatting came along, and position 0 shows that the existing text kept its own.
    const qsizetype at = t.pages().text().size() - 2;
    ASSERT_NE(fontAt(at), nullptr);
    EXPECT_TRUE(fontAt(at)->isBold());
    EXPECT_FALSE(fontAt(0)->isBold());
    EXPECT_EQ(t.pasteboard().string(), kUserClipboard);
    EXPECT_EQ(state.templateProductivity().recentIDs.first(), captured().id);
    // Loads the list again from the preferences, so the use must have been stored as well as noted
    // in memory.
    EXPECT_EQ(TemplateProductivityStore::load(t.preferences()).recentIDs.first(), captured().id);
}

TEST_F(TemplateRoundTripTest, RefusedAndUnconfirmedPastesRecordNoUse) {
    struct Case {
        const char* name;
        QList<StoredPasteboardItem> items;
        bool anotherOperationRuns;
        QString status;
        // When set, the status is compared by its beginning only and the status field above is
        // left empty.
        bool unconfirmed;
    };
    const QByteArray tiff = QByteArray::fromHex("49492a00");
    const QList<Case> cases = {
        {"another Pages operation runs", {item(PasteboardType::plainText, "가")}, true,
         QStringLiteral("❌ ") + PagesMessages::busy, false},
        {"no items", {}, false, QStringLiteral("❌ 붙여넣을 내용이 비어 있습니다."), false},
        {"a picture only", {item(QStringLiteral("public.tiff"), tiff)}, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SavedTemplate picture{QUuid::createUuid(), QStringLiteral("그림"), Flow::kPictureOnlyPreview, c.items,
                                    fixedDate()};
        // Starts a copy and leaves it in the queue, so the bridge is busy when the insertion asks
        // for it. Running the queue afterwards finishes that copy and frees the bridge for the
        // next case.
        if (c.anotherOperationRuns) t.services().pagesBridge->copySelection([](auto) {});
        controller.insertTemplate(picture);
        t.queue().runUntilIdle();
        if (c.unconfirmed) {
            EXPECT_TRUE(status.status().startsWith(QStringLiteral("❌ 서식·이미지·개체 붙여넣기 명령을 보냈습니다.")))
                << status.status().toStdString();
        } else {
            EXPECT_EQ(status.status(), c.status);
        }
        // The cases share one state, so a use recorded by an earlier case would show up here too.
        // An unconfirmed paste counts as no use, even though its command was sent.
        EXPECT_TRUE(state.templateProductivity().recentIDs.isEmpty());
    }
}

// Insertion only reads the record it is given: it works while the library is read-only.
TEST_F(TemplateRoundTripTest, InsertionWorksWhileTheLibraryIsReadOnly) {
    capture();
    // Taken before the store is replaced, so the insertion depends on this record alone.
    const SavedTemplate t1 = captured();
    // Points into a directory this test never creates. The check below confirms that the store is
    // read-only before the paste is tried.
    state.libraryStore = std::make_unique<TemplateLibraryStore>(
        TemplateLibraryStore::libraryPath(t.root()) + QStringLiteral(".missing-dir/x"), TemplateLibraryFileAccess::live());
    ASSERT_FALSE(state.libraryStore->isWritable());
    t.pages().setSelection({0, 0});
    controller.insertTemplate(t1);
    t.queue().runUntilIdle();
    EXPECT_EQ(status.status(), QStringLiteral("✅ 인사 삽입 완료"));
    EXPECT_TRUE(t.pages().text().startsWith(QStringLiteral("인사오늘")));
}

TEST_F(TemplateRoundTripTest, ACompletionAfterTheControllerIsGoneIsDropped) {
    t.pages().setSelection({3, 2});
    {
        // Shares the fixture's state and status but dies at the end of the block. The queue has
        // not run by then, so pending completions arrive when their controller is gone.
        TemplateLibraryController shortLived(t.services(), state, status);
        shortLived.saveTemplate(QStringLiteral("인사"));
        shortLived.insertTemplate(SavedTemplate{QUuid::createUuid(), QStringLiteral("가"), {},
                                                {item(PasteboardType::plainText, "가")}, fixedDate()});
    }
    t.queue().runUntilIdle();
    EXPECT_EQ(state.folders().first().templates.size(), 0);
    EXPECT_TRUE(state.templateProductivity().recentIDs.isEmpty());
    // Putting the clipboard back cannot depend on the controller, because it must happen even when
    // nobody is left to receive the result.
    EXPECT_EQ(t.pasteboard().string(), kUserClipboard);
}

}  // namespace
