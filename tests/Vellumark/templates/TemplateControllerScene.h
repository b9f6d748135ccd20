#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "Vellumark/common/StatusLine.h"
#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "Vellumark/templates/TemplateLibraryController.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "tests/Vellumark/templates/TemplateTestSupport.h"
#include "tests/support/TestServices.h"

namespace vm::test {

inline const QString kLibraryPath = QStringLiteral("/support/TemplateLibrary.json");

// 주일 (1): 인사 (2), 광고 (3), 축도 (4) · 수요 (5): 인사 (6).
inline QList<TemplateFolder> twoFolders() {
    return {makeFolder(1, QStringLiteral("주일"),
                       {makeTemplate(2, QStringLiteral("인사")), makeTemplate(3, QStringLiteral("광고")),
                        makeTemplate(4, QStringLiteral("축도"))}),
            makeFolder(5, QStringLiteral("수요"), {makeTemplate(6, QStringLiteral("인사"))})};
}

// "주일[인사,광고] 수요[]": the library's folders and template names, in order.
inline QString shape(const QList<TemplateFolder>& folders) {
    QStringList parts;
    for (const TemplateFolder& f : folders) {
        QStringList templates;
        for (const SavedTemplate& t : f.templates) templates.append(t.name);
        parts.append(f.name + u'[' + templates.join(u',') + u']');
    }
    return parts.join(u' ');
}

// A copy operation whose completions the test calls when it wants, as a slow Pages would.
struct HeldCopies {
    QList<TemplateCaptureRequestGate::CopyCompletion> pending;
    TemplateCaptureRequestGate::CopySelection operation() {
        return [this](TemplateCaptureRequestGate::CopyCompletion done) { pending.append(std::move(done)); };
    }
    void succeed(qsizetype i, const QString& text, QList<StoredPasteboardItem> items = {}) {
        pending[i](PagesBridge::CopyResult{text, std::move(items)});
    }
    void failWith(qsizetype i, const QString& message) { pending[i](std::unexpected(Error(AppError(message)))); }
};

// The window's template state and its controller over a library file kept in memory,
// services in virtual time and scripted dialogs.
struct ControllerScene {
    TestServices t;
    MemoryFiles fs;
    TemplateLibraryState state;
    StatusLine status;
    std::unique_ptr<TemplateLibraryController> controller =
        std::make_unique<TemplateLibraryController>(t.services(), state, status);

    // Saves are done before the action returns, as the store does them.
    ControllerScene() {
        state.libraryStore = std::make_unique<TemplateLibraryStore>(kLibraryPath, fs.access());
        controller->setJobMode(SerialJobQueue::Mode::inPlace);
    }

    // A library file holding `folders`, loaded into the window.
    void loadLibrary(const QList<TemplateFolder>& folders = twoFolders()) {
        fs.files.insert(kLibraryPath, TemplateLibraryCodec::encode(folders, fixedDate()).value());
        controller->loadLibrary();
        ASSERT_EQ(state.folders(), folders);
    }
    // The folders the library file holds now.
    QList<TemplateFolder> fileFolders() {
        return TemplateLibraryCodec::decode(fs.files.value(kLibraryPath)).value();
    }
    QList<DiagnosticsStore::Code> storageCodes() {
        QList<DiagnosticsStore::Code> codes;
        for (const auto& r : t.diagnostics().records())
            if (r.category == DiagnosticsStore::Category::storage) codes.append(r.code);
        return codes;
    }
    // Something else writes the library file.
    void writeFromElsewhere() {
        fs.files.insert(kLibraryPath,
                        TemplateLibraryCodec::encode({makeFolder(90, QStringLiteral("다른 곳"))}, fixedDate()).value());
    }
};

}  // namespace vm::test
