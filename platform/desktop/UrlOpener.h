#pragma once

#include <QList>
#include <QUrl>
#include <functional>

namespace vm {

// Hands an address to the desktop (the browser, the file manager). Only web pages and local
// files are handed on: an address from outside input must never start another kind of program.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // True when the desktop accepted the request; otherwise the handler set below hears of it.
    bool open(const QUrl& url);
    // http, https and file addresses that are valid; every other scheme is refused.
    static bool isOpenable(const QUrl& url);
    // Told of every address that could not be opened, whoever asked: one place says so.
    void setRefused(std::function<void(const QUrl&)> refused) { m_refused = std::move(refused); }

protected:
    virtual bool openAccepted(const QUrl& url) = 0;

private:
    std::function<void(const QUrl&)> m_refused;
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
