#pragma once

#include <QWidget>

namespace vm {

// The header's identity block: the document symbol on a tinted square, the product name and
// its tagline. Keeps its ideal width.
class HeaderIdentityView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSymbol = QStringLiteral("doc.text.fill");
    static inline const QString kTitle = QStringLiteral("Vellumark");
    static inline const QString kTagline = QStringLiteral("교회와 사역을 위한 문서 도구");

    explicit HeaderIdentityView(QWidget* parent = nullptr);
};

}  // namespace vm
