#pragma once

// The main view's state that the settings sheets work on, over test services, with the main
// view's own operations recorded.

#include <QStringList>

#include "Vellumark/settings/SettingsController.h"
#include "Vellumark/sermon/SermonResourceLocation.h"
#include "platform/styledtext/FontIndex.h"
#include "tests/support/TestServices.h"

namespace vm::test {

// Faces of a few families, in the index's own order (not sorted).
inline QList<FontFace> sceneFontFaces() {
    QList<FontFace> faces;
    for (const QString& family : {QStringLiteral("Font 10"), QStringLiteral("Noto Serif"), QStringLiteral("font 2"),
                                  QStringLiteral("Alpha"), QStringLiteral("가나 명조")})
        faces.append(FontFace{family + QStringLiteral("-Regular"), family, family, QString(), 0, 0, 80, 100});
    return faces;
}

class SettingsScene {
public:
    explicit SettingsScene(TestServices::Options options = {}) : t(std::move(options)) {}

    TestServices t;
    ShellState shell{&t.preferences()};
    SettingsState settings;
    BibleDisplayState display{&t.preferences()};
    CalendarHeaderState calendarHeader{&t.preferences()};
    SermonMaterialsState sermonMaterials{&t.preferences()};
    StatusLine status;
    BiblePackNotifications biblePackNotifications;
    FontIndex fonts{sceneFontFaces()};

    bool trusted = true;
    // The calendar the church-calendar card shows; none by default.
    PagesChurchCalendar* churchCalendar = nullptr;
    QList<BibleTranslation> selectedTranslations;
    int previewRefreshes = 0;
    int layoutResets = 0;
    int calendarPreviews = 0;

    SettingsController controller{SettingsContext{
        shell, settings, display, calendarHeader, sermonMaterials, status, t.services(), biblePackNotifications,
        fonts, [this] { return trusted; }, [this] { return churchCalendar; },
        [] { return BibleTranslation::koreanRevised; },
        [this](BibleTranslation translation) { selectedTranslations << translation; },
        [this] { ++previewRefreshes; }, [this] { ++layoutResets; }, [this] { ++calendarPreviews; }}};
};

}  // namespace vm::test
