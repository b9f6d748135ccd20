#pragma once

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QStringList>

#include "Vellumark/common/StatusLine.h"
#include "Vellumark/pages/AppServices.h"
#include "Vellumark/templates/TemplateLibraryController.h"
#include "Vellumark/templates/TemplateLibraryRecords.h"
#include "Vellumark/templates/TemplateLibraryState.h"

namespace vm::bench {

// 100 folders of 100 templates with 1,000-character previews drawn from a vocabulary in which
// "성탄" is rare and "감사" common, so most previews are searched to their end. With line
// breaks the previews run over several lines, as cards show them.
inline QList<TemplateFolder> tenThousandTemplates(bool lineBreaks = false) {
    const QStringList words = {QStringLiteral("주일"), QStringLiteral("예배"), QStringLiteral("말씀"),
                               QStringLiteral("찬송"), QStringLiteral("기도"), QStringLiteral("감사"),
                               QStringLiteral("Grace"), QStringLiteral("Café"), QStringLiteral("교회"),
                               QStringLiteral("광고"), QStringLiteral("봉헌"), QStringLiteral("축도")};
    QRandomGenerator random(11);
    QList<TemplateFolder> folders;
    for (int f = 0; f < 100; ++f) {
        TemplateFolder folder{QUuid::createUuid(), QStringLiteral("폴더 %1").arg(f), {}};
        for (int t = 0; t < 100; ++t) {
            QString preview;
            while (preview.size() < 1000) {
                preview += random.bounded(3000) == 0 ? QStringLiteral("성탄") : words[random.bounded(words.size())];
                preview += lineBreaks && random.bounded(12) == 0 ? u'\n' : u' ';
            }
            preview.truncate(1000);
            folder.templates.append(SavedTemplate{QUuid::createUuid(), QStringLiteral("템플릿 %1-%2").arg(f).arg(t),
                                                  preview, {}, QDateTime::currentDateTimeUtc()});
        }
        folders.append(folder);
    }
    return folders;
}

// The window's template state and controller, over the program's services in a temporary
// folder, on the real clock and event loop.
struct TemplateWindow {
    QTemporaryDir dir;
    std::unique_ptr<AppServices> services = AppServices::make(
        std::make_unique<SystemClock>(), std::make_unique<QtMainQueue>(),
        ProcessContext::fixed({}, {QStringLiteral("vellumark")}, dir.path() + QStringLiteral("/tmp"),
                              dir.path() + QStringLiteral("/config"), dir.path() + QStringLiteral("/data")),
        DesktopServices{}, PreferenceStore::inMemory());
    TemplateLibraryState state;
    StatusLine status;
    TemplateLibraryController controller{*services, state, status};
};

}  // namespace vm::bench
