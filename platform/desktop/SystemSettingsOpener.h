#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace vm {

// Brings up a pane of the desktop's system settings. The program asks for one pane only: the
// list where a person allows it to read and control other applications (손쉬운 사용).
class SystemSettingsOpener {
public:
    static inline const QString kAccessibilityPane =
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");

    virtual ~SystemSettingsOpener() = default;
    // True only when the pane really came up; a desktop that cannot tell answers false.
    virtual bool open(const QUrl& pane) = 0;
};

// Remembers what it was asked to open and answers as the test set it.
class RecordingSystemSettingsOpener final : public SystemSettingsOpener {
public:
    QList<QUrl> opened;
    bool accepts = true;

    bool open(const QUrl& pane) override {
        opened << pane;
        return accepts;
    }
};

}  // namespace vm
