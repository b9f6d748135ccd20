#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

namespace vm::test {

// Saves a picture of a view when VELLUMARK_VIEW_PICTURES names a folder, to look at by eye.
inline void keepPicture(QWidget& view, const QString& name) {
    const QString folder = qEnvironmentVariable("VELLUMARK_VIEW_PICTURES");
    if (folder.isEmpty()) return;
    QCoreApplication::sendPostedEvents();  // pending layout requests, as the event loop would
    view.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace vm::test
