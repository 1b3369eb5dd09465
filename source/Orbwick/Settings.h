// The plug-in's console variables: names, defaults, descriptions and bounds.
#pragma once

#include <array>
#include <string_view>

namespace settings {

// These names are the lookup keys for getCvar. A name that matches no registered variable gives a
// null handle, which reads as zero and drops its row from the settings page.
inline constexpr std::string_view kRingEnabled = "ring_enabled";
inline constexpr std::string_view kRingSize = "ring_size";
inline constexpr std::string_view kRingColor = "ring_color";
inline constexpr std::string_view kMarkersEnabled = "touch_marker_enabled";
inline constexpr std::string_view kCorrectColor = "touch_marker_correct_color";
inline constexpr std::string_view kIncorrectColor = "touch_marker_incorrect_color";
inline constexpr std::string_view kResetColor = "touch_marker_reset_color";
inline constexpr std::string_view kMarkerDuration = "touch_marker_duration";
// AddTouchMarker reads this after each append, so a lowered cap trims the queue at the next
// contact: with 5 markers held and the cap now 2, that contact makes 6 and the 4 oldest go.
inline constexpr std::string_view kMaxMarkers = "max_touch_markers";
inline constexpr std::string_view kMarkerSize = "touch_marker_size";

struct VariableDefinition {
    std::string_view name;
    // Text for every kind of variable, as registerCvar takes it. A variable that already exists
    // keeps its value, so a new default does not reach it.
    std::string_view defaultText;
    std::string_view description;
    // False means no lower bound, and the 0.0f in min is then only filler. The settings page
    // repeats the slider limits as literals, so change both together.
    bool hasMin;
    float min;
    bool hasMax;
    float max;
};

// Registered in this order at load.
//                 name              default     description                  bounds
inline constexpr std::array<VariableDefinition, 10> kVariables{{
    {kRingEnabled,    "1",       "Enable ring",              false, 0.0f, false, 0.0f},
    {kRingSize,       "15",      "Ring size",                true, 10.0f, true, 80.0f},  // game units above the ball's bottom
    {kRingColor,      "#999999", "Ring color",               false, 0.0f, false, 0.0f},
    {kMarkersEnabled, "1",       "Enable touch markers",     false, 0.0f, false, 0.0f},
    {kCorrectColor,   "#008000", "Correct touch",            false, 0.0f, false, 0.0f},
    {kIncorrectColor, "#800000", "Incorrect touch",          false, 0.0f, false, 0.0f},
    {kResetColor,     "#F8F833", "Flip reset touch",         false, 0.0f, false, 0.0f},
    {kMarkerDuration, "1.0",     "Marker duration (s)",      true, 0.5f, true, 5.0f},    // seconds a marker stays
    {kMaxMarkers,     "5",       "Max active touch markers", true, 1.0f, true, 10.0f},   // most markers kept
    {kMarkerSize,     "8.0",     "Marker size (px)",         true, 2.0f, true, 15.0f},   // half-arm of a cross, pixels
}};

}  // namespace settings
