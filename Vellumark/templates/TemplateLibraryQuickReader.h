#pragma once

#include <QByteArrayView>
#include <QList>
#include <optional>

#include "Vellumark/templates/TemplateLibraryRecords.h"

namespace vm {

// Reads the library file as this program writes it straight into folders, without building a
// JSON document first: a large library's previews hold line breaks, and the general JSON reader
// takes every escaped string a character at a time. Anything it is not sure of (another member
// order is fine; a missing, unknown or repeated member, an escape or character the general
// reader treats specially, any surrogate escape, a number other than 1, a malformed date or
// UUID) gives nothing, and the caller reads the bytes the general way, which also explains what
// is wrong. What it gives is exactly what the general reader gives; the library rules are still
// the caller's to check.
namespace TemplateLibraryQuickReader {

// What the reader measured of one folder on its way: where the folder's text lies in the bytes
// read, and the UTF-8 lengths of its texts, which the library rules count.
struct FolderReading {
    QByteArrayView text;  // the folder's object as the bytes hold it
    qint64 nameBytes = 0;
    QList<qint64> templateNameBytes;
    QList<qint64> previewBytes;
};

// A whole file in the current form: {"exportedAt", "folders", "formatVersion": 1}. With
// `readings`, also what was measured of each folder, in order.
std::optional<QList<TemplateFolder>> readFile(QByteArrayView bytes, QList<FolderReading>* readings = nullptr);
// One folder's text as the file holds it.
std::optional<TemplateFolder> readFolder(QByteArrayView bytes);

}  // namespace TemplateLibraryQuickReader
}  // namespace vm
