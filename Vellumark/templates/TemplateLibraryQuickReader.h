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
// reader treats specially, a number other than 1, a malformed date or UUID) gives nothing, and
// the caller reads the bytes the general way, which also explains what is wrong. What it gives
// is exactly what the general reader gives; the library rules are still the caller's to check.
namespace TemplateLibraryQuickReader {

// A whole file in the current form: {"exportedAt", "folders", "formatVersion": 1}.
std::optional<QList<TemplateFolder>> readFile(QByteArrayView bytes);
// One folder's text as the file holds it.
std::optional<TemplateFolder> readFolder(QByteArrayView bytes);

}  // namespace TemplateLibraryQuickReader
}  // namespace vm
