/*
 * Translates the preference store's key changes into changes of the bound fields, by a map from
 * key to field name; a key that no field has bound is ignored.
 */
#include "Vellumark/common/StateSlice.h"

namespace vm {

StateSlice::StateSlice(PreferenceStore* preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences) {
    if (!m_preferences) return;
    connect(m_preferences, &PreferenceStore::changed, this, [this](const QString& key) {
        const auto found = m_fieldForKey.constFind(key);
        if (found != m_fieldForKey.constEnd()) Q_EMIT changed(*found);
    });
}

void StateSlice::bindPreference(const QString& key, const char* field) {
    m_fieldForKey.insert(key, QString::fromLatin1(field));
}

}  // namespace vm
