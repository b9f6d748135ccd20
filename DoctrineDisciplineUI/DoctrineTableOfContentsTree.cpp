#include "DoctrineDisciplineUI/DoctrineTableOfContentsTree.h"

namespace vm {

QList<qsizetype> TOCNode::owners(const QList<TableOfContentsEntry>& entries) {
    if (entries.isEmpty()) return {};
    // The levels still open, innermost last: the depth each starts at and the entry that owns
    // it (none for the top). Kept on a list rather than the call stack, so a deeply nested pack
    // cannot exhaust the stack.
    struct Level {
        qint64 depth;
        qsizetype owner;
    };
    QList<Level> open{{entries.first().depth, -1}};
    QList<qsizetype> owners(entries.size(), -1);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const qint64 depth = entries[i].depth;
        while (open.size() > 1 && depth < open.last().depth) open.removeLast();
        // Shallower than the top level: the top goes on at this depth.
        if (open.size() == 1 && depth < open.first().depth) open.first().depth = depth;
        owners[i] = open.last().owner;
        if (i + 1 < entries.size() && entries[i + 1].depth > depth) open.append({entries[i + 1].depth, i});
    }
    return owners;
}

QList<TOCNode> TOCNode::build(const QList<TableOfContentsEntry>& entries) {
    const QList<qsizetype> owners = TOCNode::owners(entries);
    QList<QList<qsizetype>> children(entries.size());
    QList<qsizetype> top;
    for (qsizetype i = 0; i < entries.size(); ++i) (owners[i] < 0 ? top : children[owners[i]]).append(i);

    // Children come after their owner: built from the back, each is finished before its owner.
    QList<TOCNode> nodes(entries.size());
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        nodes[i].entry = entries[i];
        nodes[i].children.reserve(children[i].size());
        for (qsizetype child : std::as_const(children[i])) nodes[i].children.append(std::move(nodes[child]));
    }
    QList<TOCNode> roots;
    roots.reserve(top.size());
    for (qsizetype index : std::as_const(top)) roots.append(std::move(nodes[index]));
    return roots;
}

}  // namespace vm
