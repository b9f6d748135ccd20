#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace vm::toolFocus {

// The parts of the tools screen that are built anew on every change (cards, folder rows, AI
// sections) carry a key that names what they show, so the focus can be found again in the
// part built in their place.
void setKey(QWidget* part, const QString& key);

// Where the focus is: the keyed part around the focused control, the control's name and its
// place among the like-named controls of that part, and the part's place among the parts of its
// kind (the text before ':' in the key), for when it is gone.
struct Place {
    QString key;
    QString control;
    qsizetype ordinal = 0;
    qsizetype index = 0;
};

// The place of `focused` inside `root`; none when it lies in no keyed part.
std::optional<Place> placeOf(const QWidget* root, const QWidget* focused);
// The place of the focus of `root`'s window, when it lies inside `root`.
std::optional<Place> focusPlace(const QWidget* root);

// Gives the focus back to the place in `root`, built anew since: the same control of the same
// part, else the part's first stop (its main area), else the first stop of the part of its kind
// now at its index (or the last of them). The view does not move. False when no part is left.
bool restore(QWidget* root, const Place& place);

}  // namespace vm::toolFocus
