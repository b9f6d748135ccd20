#pragma once

#include <QWidget>
#include <optional>

#include "suitekit/views/OrvelStyleTokens.h"

namespace vm {

// A content view on a rounded surface with a thin separator outline.
class OrvelCard : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `content`.
    explicit OrvelCard(qreal padding, QWidget* content, QWidget* parent = nullptr);
    explicit OrvelCard(QWidget* content, QWidget* parent = nullptr)
        : OrvelCard(OrvelStyleTokens::cardPadding, content, parent) {}

    qreal padding() const { return m_padding; }
    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_padding;
    QWidget* m_content;
};

// A large bold title with an optional wrapping subtitle, as one accessibility element.
class OrvelSectionHeader : public QWidget {
    Q_OBJECT
public:
    OrvelSectionHeader(const QString& title, std::optional<QString> subtitle, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const std::optional<QString>& subtitle() const { return m_subtitle; }

private:
    QString m_title;
    std::optional<QString> m_subtitle;
};

// A centred symbol, title and detail for a place that has nothing to show.
class OrvelEmptyState : public QWidget {
    Q_OBJECT
public:
    OrvelEmptyState(const QString& title, const QString& detail, const QString& systemImage,
                    QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const QString& detail() const { return m_detail; }
    const QString& systemImage() const { return m_systemImage; }
    // The title, ". " and the detail.
    QString accessibilityLabel() const { return accessibleName(); }

    static constexpr int kDetailMaximumWidth = 380;

private:
    QString m_title;
    QString m_detail;
    QString m_systemImage;
};

// A one-line message with a symbol and a tint for its kind.
class OrvelStatusText : public QWidget {
    Q_OBJECT
public:
    enum class Kind { progress, error, info };

    OrvelStatusText(const QString& message, Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }

    static QString symbolName(Kind kind);
    static QColor color(Kind kind, const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    QString m_message;
};

}  // namespace vm
