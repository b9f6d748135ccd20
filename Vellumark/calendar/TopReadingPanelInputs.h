#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "Vellumark/sermon/SermonRecords.h"
#include "suitekit/OrvelTopReading.h"

namespace vm {

// What the header's verse panel is given: the snapshot to show and the actions behind its
// controls. An absent action means its control is not offered.
struct TopReadingPanelInputs {
    using Action = std::function<void()>;

    OrvelTopReadingSnapshot snapshot = OrvelTopReadingSnapshot::preparing();
    Action chooseAnother;
    Action openFullReading;
    // Opens the full reading while the verse itself cannot be shown.
    Action openUnavailableFullReading;
    Action retry;
    // The translations the editor may offer, the one shown as chosen and the choice itself.
    QList<BibleTranslation> translations;
    std::optional<BibleTranslation> selectedTranslation;
    std::function<void(BibleTranslation)> selectTranslation;
    Action importPack;
    // A translation change or a pack import is running.
    bool isUpdating = false;
    // Shown under the translation picker.
    std::optional<QString> notice;
    // The verse text size, owned by the caller.
    std::function<double()> fontSize;
    std::function<void(double)> setFontSize;
};

}  // namespace vm
