#pragma once

#include <QDateTime>
#include <QUuid>

#include "Vellumark/templates/TemplateLibraryRecords.h"

namespace vm::test {

// A fixed identifier per small number, so expectations can name them.
inline QUuid uuidFor(int n) {
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline QDateTime fixedDate() {
    return QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0), Qt::UTC);
}

inline StoredPasteboardItem item(const QString& type, const QByteArray& bytes) {
    StoredPasteboardItem i;
    i.dataByType.insert(type, bytes);
    return i;
}

inline SavedTemplate makeTemplate(int id, const QString& name, QList<StoredPasteboardItem> items = {},
                                  const QString& preview = QStringLiteral("미리보기")) {
    return SavedTemplate{uuidFor(id), name, preview, std::move(items), fixedDate()};
}

inline TemplateFolder makeFolder(int id, const QString& name, QList<SavedTemplate> templates = {}) {
    return TemplateFolder{uuidFor(id), name, std::move(templates)};
}

}  // namespace vm::test
