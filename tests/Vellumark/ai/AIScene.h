#pragma once

#include <gtest/gtest.h>

#include "Vellumark/ai/AIApplicationController.h"
#include "Vellumark/ai/AIEditingState.h"
#include "Vellumark/ai/AIPromptController.h"
#include "Vellumark/ai/AIRequestController.h"
#include "Vellumark/ai/AIReviewController.h"
#include "Vellumark/ai/AIServiceAccess.h"
#include "Vellumark/ai/AISettingsController.h"
#include "Vellumark/ai/AIToolPromptStore.h"
#include "Vellumark/common/StatusLine.h"
#include "platform/styledtext/StyledDocument.h"
#include "tests/Vellumark/ai/AITestSupport.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestServices.h"

namespace vm::test {

// The AI controllers over a simulated Pages holding the sermon "하나 둘 셋" (all of it
// selected, in the default font), the person's clipboard, a stored API key and a network of
// the test's choice: scripted answers, answers held until the test delivers them, or a real
// transport to a server on 127.0.0.1. Everything runs in virtual time.
class AIScene {
public:
    enum class Network { scripted, held, loopback };
    static inline const QString kSermon = QStringLiteral("하나 둘 셋");
    static inline const QString kUserClipboard = QStringLiteral("사용자 클립보드");

    explicit AIScene(Network network = Network::scripted, TestServices::Options options = {})
        : t(std::move(options)),
          held(t.queue()),
          live(t.queue()),
          service(*t.services().environment, t.keychain(), transport(network), t.queue(), t.diagnostics(),
                  QUrl(server.baseURL())) {
        t.pages().addWindow(
            {QStringLiteral("설교.pages"), QStringLiteral("file:///tmp/설교.pages"), kSermon, {0, 0}});
        t.pages().setContent(AttributedString(kSermon, {{attr::font, styled::defaultRTFFont()}}));
        t.pages().setSelection({0, static_cast<qsizetype>(kSermon.size())});
        t.pasteboard().setStringFromElsewhere(kUserClipboard);
        storeKey(kAPIKey);
        // The tools' settings as the session loads them.
        ai.setAiPrompts(store.loadPrompts());
        ai.setAiOptionSelections(store.loadOptions());
        ai.setAiProposalModes(store.loadProposalModes());
        ai.setAiUserDefaultTools(store.userDefaultTools());
    }

    void storeKey(const QString& key) {
        t.keychain().setItem(KeychainStore::kService, KeychainStore::kAccount, key.toUtf8());
    }
    PagesBridge& bridge() { return *t.services().pagesBridge; }
    QString clipboard() { return t.pasteboard().string().value_or(QStringLiteral("<empty>")); }
    QString document() { return t.pages().text(); }
    // The diagnostics codes of the AI requests.
    QList<DiagnosticsStore::Code> aiRecords() {
        QList<DiagnosticsStore::Code> codes;
        for (const auto& r : t.diagnostics().records())
            if (r.category == DiagnosticsStore::Category::ai) codes << r.code;
        return codes;
    }
    // Runs a tool whose request the scripted network answers with `reply`, to the review.
    void runAnswered(AIToolKind tool, const QString& reply) {
        t.http().enqueue(okReply(reply));
        requests.runAITool(tool);
        t.queue().runUntilIdle();
    }
    // Lets a Pages copy finish in virtual time without reaching a network time-out, which a
    // request to the local server has pending on the same queue.
    void settleCopy() { t.queue().advance(5); }
    // Ticks exactly the suggestions whose original is listed.
    void tickOnly(const QStringList& originals) {
        QSet<QUuid> ids;
        for (const auto& s : ai.aiResult()->suggestions)
            if (originals.contains(s.original)) ids.insert(s.id);
        ai.setAiSelectedSuggestionIDs(ids);
    }
    void apply() {
        application.applyAIResult();
        t.queue().runUntilIdle();
    }

    TestServices t;
    LocalHttpServer server;
    HeldHttpTransport held;
    QtHttpTransport live;
    StatusLine status;
    BusyFlags busy;
    AIEditingState ai{&t.preferences()};
    AIToolPromptStore store{t.preferences()};
    AIServiceAccess service;
    AIApplicationController application{ai, busy, status, bridge(), t.queue(), t.preferences()};
    AIRequestController requests{ai, busy, status, bridge(), service, application};
    AIReviewController review{ai, busy, status, t.pasteboard(), application};
    AISettingsController settings{ai, busy, status, service, application, t.urlOpener(), t.alerts()};
    AIPromptController prompts{ai, status, store};

private:
    HttpTransport& transport(Network network) {
        switch (network) {
            case Network::held:
                return held;
            case Network::loopback:
                return live;
            case Network::scripted:
                break;
        }
        return t.http();
    }
};

}  // namespace vm::test
