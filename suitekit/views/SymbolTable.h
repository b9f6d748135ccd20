#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vm::symbols {

// Every symbol name the screens use, with the freedesktop icon that draws it. An empty icon
// name means the program draws the symbol itself (`SymbolView::isDrawn`).
struct Entry {
    QString name;
    QString iconName;
};
const QList<Entry>& table();

// The entry of a symbol name, nothing for a name the screens never use.
std::optional<Entry> entry(const QString& systemName);

// The names a screen asked for that no row knows, each once, in the order first asked. Such a
// name has no drawing of its own: it shows as a plain mark. A walk through the screens expects
// none.
const QStringList& unknownNamesAsked();

// The icon theme the table was made for. When the desktop names no theme of its own (or only
// the bare fallback theme), this one is set for the whole program on first use; otherwise it is
// where an icon the desktop's theme lacks is looked for.
inline const QString kIconTheme = QStringLiteral("breeze");
void ensureIconTheme();

// The theme icon of a symbol, null when the table has none (drawn or unknown).
QIcon themeIcon(const QString& systemName);

}  // namespace vm::symbols
