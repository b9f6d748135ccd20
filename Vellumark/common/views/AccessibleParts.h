#pragma once

#include <QString>

class QComboBox;
class QListWidget;
class QWidget;

namespace vm::viewParts {

// A picker that a screen reader names by `name` and reads its choice as its value. Qt names a
// picker by its choice on Linux, so a person hears "가상 교리와 장정 2026" and not what is picked.
// Called before the picker is shown.
void namePicker(QComboBox* picker, const QString& name);

// A list whose rows are controls of their own (a row's widget with its buttons, as a sidebar's
// folder rows with their "⋯"): a screen reader finds each row as an item of the list, named as
// its row says (its widget's accessible name, else the item's text for screen readers), and the
// row's buttons as that item's children. Qt offers only the items' texts, and no way to the
// buttons at all. Called before the list is shown.
void exposeRowControls(QListWidget* list);

}  // namespace vm::viewParts
