#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "Vellumark/pages/PagesBridge.h"
#include "tests/support/TestServices.h"

namespace vm::test {

// A bridge over a simulated desktop with one Pages document "가나다라" whose first three
// syllables are selected, and the person's clipboard holding "사용자 클립보드".
class PagesBridgeFixture : public ::testing::Test {
protected:
    static inline const QString kUserClipboard = QStringLiteral("사용자 클립보드");

    TestServices t;

    PagesBridgeFixture() { openSermon(t, QStringLiteral("file:///tmp/설교.pages")); }

    // The sermon document and the person's clipboard, on services a table row builds for itself.
    static void openSermon(TestServices& s, std::optional<QString> location = std::nullopt) {
        s.pages().addWindow({QStringLiteral("설교.pages"), location, QStringLiteral("가나다라"), {0, 3}});
        s.pasteboard().setStringFromElsewhere(kUserClipboard);
    }

    PagesBridge& bridge() { return *t.services().pagesBridge; }
    RunningApplication pagesApp() {
        return {t.pages().processIdentifier(), SimulatedPages::kBundleIdentifier, false};
    }

    template <class T>
    struct Outcome {
        int calls = 0;
        std::optional<Result<T>> result;
        bool succeeded() const { return calls == 1 && result && result->has_value(); }
        QString message() const {
            return result && !result->has_value() ? result->error().description() : QString();
        }
        bool unconfirmed() const {
            return result && !result->has_value() &&
                   result->error().template is<PagesPostWriteVerificationError>();
        }
    };
    template <class T>
    PagesBridge::Completion<T> into(Outcome<T>& outcome) {
        return [&outcome](Result<T> r) {
            ++outcome.calls;
            outcome.result = std::move(r);
        };
    }

    QString clipboard() { return t.pasteboard().string().value_or(QStringLiteral("<empty>")); }
    QList<DiagnosticsStore::Code> codes() {
        QList<DiagnosticsStore::Code> out;
        for (const auto& r : t.diagnostics().records()) out.append(r.code);
        return out;
    }
    // Reads the current selection as the bridge would, for expected-selection tests.
    PagesBridge::SelectionSnapshot snapshotNow() {
        return bridge().captureSelection(pagesApp(), std::nullopt).value();
    }
};

}  // namespace vm::test
