#pragma once

#include <QObject>
#include <QString>

namespace vm {

// The program's default notification center: named notifications without object or user
// info, delivered synchronously to every observer.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    static inline const QString kFocusTemplateSearch = QStringLiteral("Vellumark.FocusTemplateSearch");
    static inline const QString kBiblePackInstalled = QStringLiteral("Vellumark.BiblePackInstalled");

    void post(const QString& name) { Q_EMIT posted(name); }

Q_SIGNALS:
    void posted(const QString& name);
};

}  // namespace vm
