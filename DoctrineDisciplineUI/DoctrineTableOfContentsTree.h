#pragma once

#include <QList>

#include "doctrinecore/ContentUnits.h"

namespace vm {

// One entry of the reader's table of contents with the entries nested under it.
struct TOCNode {
    TableOfContentsEntry entry;
    QList<TOCNode> children;

    // The flat list, in data-source order, as a tree in one front-to-back pass. A deeper entry
    // starts a child level at its own depth (depths need not be consecutive); a shallower one
    // ends the levels deeper than it and joins the nearest level that starts at or above its
    // depth. An entry shallower than every open level goes on at the top, so every entry shows
    // exactly once (depths 2, 1, 1 give three top-level nodes).
    static QList<TOCNode> build(const QList<TableOfContentsEntry>& entries);
    // The same nesting as the place of each entry's owner in the list, -1 for the top: an owner
    // always comes before its children.
    static QList<qsizetype> owners(const QList<TableOfContentsEntry>& entries);

    bool operator==(const TOCNode&) const = default;
};

}  // namespace vm
