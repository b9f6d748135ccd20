#pragma once

#include <QPalette>
#include <QString>
#include <optional>

namespace vm {

// The process-wide work of the program's start that comes before any window.
namespace VellumarkApp {

enum class Appearance { light, dark };

// The appearance a test run asks for with "VELLUMARK_TEST_APPEARANCE": exactly "Dark" or
// "Light", and only in test mode; anything else leaves the system's.
std::optional<Appearance> testAppearance(bool isTesting, const std::optional<QString>& value);

// The application palette for an appearance.
QPalette palette(Appearance appearance);

}  // namespace VellumarkApp

}  // namespace vm
