/*
 * Passes only absolute local files and web URLs with a host to the desktop, and reports a refused
 * or failed one through `m_refused` when set.
 */
#include "platform/desktop/UrlOpener.h"

#include <QDesktopServices>
#include <QDir>

namespace vm {

bool UrlOpener::isOpenable(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    // A file URL holding just the relative path notes.txt is refused.
    if (scheme == QLatin1String("file")) return url.isLocalFile() && QDir::isAbsolutePath(url.toLocalFile());
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool UrlOpener::open(const QUrl& url) {
    if (isOpenable(url) && openAccepted(url)) return true;
    if (m_refused) m_refused(url);
    return false;
}

bool DesktopUrlOpener::openAccepted(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

}  // namespace vm
