#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <cmath>
#include <type_traits>

#include "platform/core/PreferenceStore.h"

namespace vm {

// A group of the main view's state fields. Setters emit `changed` with the field's name, and
// only when the value really changed. Preference-backed fields hold only their key and
// default: they read the store on every access, never write the default, and report the
// store's changes (made here or anywhere else) as changes of the field.
class StateSlice : public QObject {
    Q_OBJECT
public:
    explicit StateSlice(PreferenceStore* preferences = nullptr, QObject* parent = nullptr);

    PreferenceStore* preferences() const { return m_preferences; }

Q_SIGNALS:
    void changed(const QString& field);

protected:
    template <class T>
    void assign(T& member, const T& value, const char* field) {
        if (member == value) return;
        member = value;
        Q_EMIT changed(QString::fromLatin1(field));
    }

    // Registers a preference-backed field so that the store's changes of its key are reported.
    void bindPreference(const QString& key, const char* field);

    template <class T>
    T readPreference(const QString& key, const T& fallback) const {
        if (!m_preferences) return fallback;
        if constexpr (std::is_same_v<T, bool>)
            return m_preferences->boolValue(key, fallback);
        else if constexpr (std::is_same_v<T, double>)
            return m_preferences->doubleValue(key, fallback);
        else
            return m_preferences->stringValue(key, fallback);
    }
    template <class T>
    void writePreference(const QString& key, const T& value) {
        if (!m_preferences || m_preferences->value(key) == QVariant::fromValue(value)) return;
        if constexpr (std::is_same_v<T, bool>)
            m_preferences->setBool(key, value);
        else if constexpr (std::is_same_v<T, double>)
            m_preferences->setDouble(key, value);
        else
            m_preferences->setString(key, value);
    }

private:
    PreferenceStore* m_preferences;
    QHash<QString, QString> m_fieldForKey;
};

}  // namespace vm

// A view-state field: getter, setter that emits only on change, and the member.
#define VM_STATE_FIELD(Type, name, setter, ...) \
public:                                         \
    const Type& name() const {                  \
        return m_##name;                        \
    }                                           \
    void setter(const Type& value) {            \
        assign(m_##name, value, #name);         \
    }                                           \
                                                \
private:                                        \
    Type m_##name = __VA_ARGS__;

// A preference-backed field; the slice's constructor binds its key with `bindPreference`.
#define VM_PREFERENCE_FIELD(Type, name, setter, key, fallback)   \
public:                                                          \
    static inline const QString name##Key = QStringLiteral(key); \
    Type name() const {                                          \
        return readPreference<Type>(name##Key, fallback);        \
    }                                                            \
    void setter(const Type& value) {                             \
        writePreference<Type>(name##Key, value);                 \
    }                                                            \
                                                                 \
private:
