#pragma once

// File steps shared by the pack validator and the pack store.

#include <QSet>
#include <QString>
#include <functional>

#include "platform/core/Error.h"
#include "platform/core/Files.h"

namespace vm {

// A file-helper failure as a platform error, so that it passes on unchanged.
PlatformError platformError(const FileError& error);

// Walks the whole tree below `directory`, hidden entries included, calling
// `visit(relativePath, absolutePath, isFolder)` for every folder and regular file, parents
// before their contents. A symbolic link, FIFO, device or socket anywhere fails with
// `unsafePath` carrying its absolute path, and a folder that cannot be listed or an entry
// that cannot be looked at fails with a platform error: nothing is skipped silently.
VoidResult walkPackFolder(const QString& directory,
                          const std::function<VoidResult(const QString& relativePath,
                                                         const QString& absolutePath, bool isFolder)>& visit);

// The relative paths of every regular file below `directory`.
Result<QSet<QString>> regularFiles(const QString& directory);

}  // namespace vm
