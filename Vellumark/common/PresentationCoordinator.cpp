/*
 * Keeps one dialog per bound field in step with that field's value. Changes of the slice lead to
 * sync, which compares the identity wanted now with the one last shown and calls the binding's
 * dismiss and present. Button actions and close requests only clear the field; the dialog goes
 * when the slice reports that change.
 */
#include "Vellumark/common/PresentationCoordinator.h"

namespace vm {

void PresentationCoordinator::bind(StateSlice* slice, const QString& field, Binding binding) {
    m_entries.insert(field, Entry{std::move(binding), std::nullopt});
    connect(slice, &StateSlice::changed, this, [this, field](const QString& changed) {
        if (changed == field) sync(field);
    });
    sync(field);
}

std::optional<QString> PresentationCoordinator::shownIdentity(const QString& field) const {
    const auto found = m_entries.constFind(field);
    return found == m_entries.constEnd() ? std::nullopt : found->shown;
}

void PresentationCoordinator::sync(const QString& field) {
    auto found = m_entries.find(field);
    if (found == m_entries.end()) return;
    Entry& entry = *found;
    const std::optional<QString> wanted = entry.binding.identity();
    // An unchanged identity leaves the open dialog alone. Going from "a" to "b" dismisses, then
    // presents; going from "a" to none only dismisses.
    if (wanted == entry.shown) return;
    if (entry.shown && entry.binding.dismiss) entry.binding.dismiss();
    // Recorded before present runs, so a change signalled while the dialog is being built finds
    // the identities equal and does not present twice.
    entry.shown = wanted;
    if (wanted && entry.binding.present) entry.binding.present();
}

void PresentationCoordinator::runAction(const QString& field, const std::function<void()>& action) {
    const auto found = m_entries.constFind(field);
    if (found == m_entries.constEnd()) return;
    const std::optional<QString> before = found->binding.identity();
    if (action) action();
    // The action may have replaced the value (a follow-up question); only the shown one goes.
    const auto again = m_entries.constFind(field);
    if (again != m_entries.constEnd() && again->binding.identity() == before && before)
        again->binding.clear();
}

bool PresentationCoordinator::requestClose(const QString& field) {
    const auto found = m_entries.constFind(field);
    if (found == m_entries.constEnd()) return true;
    if (found->binding.keepsOpen && found->binding.keepsOpen()) return false;
    if (found->binding.identity()) found->binding.clear();
    return true;
}

}  // namespace vm
