#pragma once

#include <QString>
#include <optional>
#include <variant>

namespace vm {

// The reading text size: an explicit number of points, or the system's own size.
class OrvelReadingSizeMode {
public:
    struct Points {
        double value = 0;
    };
    struct System {};

    static constexpr OrvelReadingSizeMode points(double value) { return OrvelReadingSizeMode(Points{value}); }
    static constexpr OrvelReadingSizeMode system() { return OrvelReadingSizeMode(System{}); }

    bool isSystem() const { return std::holds_alternative<System>(m_value); }
    // The explicit size, absent for `system`.
    std::optional<double> pointSize() const;

    // Numbers compare numerically, so a NaN size equals nothing.
    bool operator==(const OrvelReadingSizeMode& other) const;

private:
    constexpr explicit OrvelReadingSizeMode(std::variant<Points, System> value) : m_value(value) {}
    std::variant<Points, System> m_value;
};

// The reading-size setting with its bounds, stored as given: nothing validates or clamps.
struct OrvelReadingSettingsAdapter {
    OrvelReadingSizeMode mode = OrvelReadingSizeMode::system();
    double minimum = 0;
    double maximum = 0;

    static const OrvelReadingSettingsAdapter newInstallation;

    // The mode unchanged; a size outside the bounds is left for the application to judge.
    OrvelReadingSizeMode resolvedDisplaySize() const { return mode; }

    bool operator==(const OrvelReadingSettingsAdapter&) const = default;
};

// Built at compile time, so no other static data can see it unset.
inline constexpr OrvelReadingSettingsAdapter OrvelReadingSettingsAdapter::newInstallation{
    OrvelReadingSizeMode::points(18), 12, 40};

// A passage ready for the banner. The identifiers are opaque to the kit.
struct OrvelTopReadingContent {
    QString translationID;
    QString title;
    QString previewID;
    QString fullReadingID;
    bool canChooseAnother = false;
    bool canOpenFullReading = false;
    QString previewText;
    std::optional<QString> reference;
    std::optional<QString> translationName;
    double readingSize = 0;

    // Texts under canonical equivalence, the size numerically.
    bool operator==(const OrvelTopReadingContent& other) const;
};

// The state of the top-reading banner, replaced whole when it changes.
class OrvelTopReadingSnapshot {
public:
    struct Unavailable {
        QString reason;
    };
    struct Failed {
        QString message;
    };
    struct Preparing {};
    using Value = std::variant<Unavailable, OrvelTopReadingContent, Failed, Preparing>;

    static OrvelTopReadingSnapshot unavailable(QString reason) {
        return OrvelTopReadingSnapshot(std::in_place_type<Unavailable>, std::move(reason));
    }
    static OrvelTopReadingSnapshot ready(OrvelTopReadingContent content) {
        return OrvelTopReadingSnapshot(std::in_place_type<OrvelTopReadingContent>, std::move(content));
    }
    static OrvelTopReadingSnapshot failed(QString message) {
        return OrvelTopReadingSnapshot(std::in_place_type<Failed>, std::move(message));
    }
    static OrvelTopReadingSnapshot preparing() {
        return OrvelTopReadingSnapshot(std::in_place_type<Preparing>);
    }

    const Value& value() const { return m_value; }
    // The content of a `ready` snapshot, else null.
    const OrvelTopReadingContent* content() const { return std::get_if<OrvelTopReadingContent>(&m_value); }

    bool operator==(const OrvelTopReadingSnapshot& other) const;

private:
    // Builds the case in place.
    template <class Case, class... Args>
    explicit OrvelTopReadingSnapshot(std::in_place_type_t<Case> c, Args&&... args)
        : m_value(c, std::forward<Args>(args)...) {}
    Value m_value;
};

// Which actions of the banner are offered for a snapshot.
namespace OrvelTopReadingActionPolicy {
bool canChooseAnother(const OrvelTopReadingSnapshot& snapshot);
bool canOpenFullReading(const OrvelTopReadingSnapshot& snapshot);
// Whether the passage text is empty once white space and line breaks are trimmed.
bool isBlankPreview(const QString& previewText);
}  // namespace OrvelTopReadingActionPolicy

}  // namespace vm
