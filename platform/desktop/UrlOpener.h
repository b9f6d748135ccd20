#pragma once

#include <QList>
#include <QUrl>

namespace vm {

// Hands an address to the desktop (the browser, the file manager). Only web pages and local
// files are handed on: an address from outside input must never start another kind of program.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // True when the desktop accepted the request. The caller shows its own message otherwise.
    bool open(const QUrl& url);
    // http, https and file addresses that are valid; every other scheme is refused.
    static bool isOpenable(const QUrl& url);

protected:
    virtual bool openAccepted(const QUrl& url) = 0;
};

// The real desktop, through QDesktopServices.
class DesktopUrlOpener final : public UrlOpener {
protected:
    bool openAccepted(const QUrl& url) override;
};

// Remembers what it was asked to open; never starts a program.
class RecordingUrlOpener final : public UrlOpener {
public:
    QList<QUrl> opened;
    bool accepts = true;

protected:
    bool openAccepted(const QUrl& url) override {
        opened << url;
        return accepts;
    }
};

}  // namespace vm
