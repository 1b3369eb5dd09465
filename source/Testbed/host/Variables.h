// The host's console variables: registration, bounds, typed values and their texts.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../../Orbwick/host/HostApi.h"
#include "../../Orbwick/host/Vector.h"
#include "../base/Lock.h"
#include "../base/Refusal.h"

namespace testbed {

// The arguments of one registerCvar call, kept as the plug-in gave them (the variable itself
// may already exist with other arguments: a second registration keeps the first one's).
struct VariableArguments {
    std::string defaultText;
    std::string description;
    bool searchable = true;    // listed by the console's search
    bool hasMin = false;
    float min = 0.0f;
    bool hasMax = false;
    float max = 0.0f;
    bool saveToConfig = true;  // written to the user's configuration on exit
};

// What kind of value a variable holds, decided by its default text.
enum class VariableKind {
    Number,  // "15", "1.0": read as bool, int or float
    Color,   // "#RRGGBB" or "#RRGGBBAA": components on the 0-255 scale
    Text,    // anything else: kept as typed
};

struct Variable {
    std::string name;
    std::string defaultText;
    std::string description;
    bool hasMin = false;
    float min = 0.0f;
    bool hasMax = false;
    float max = 0.0f;
    int ownerPlugin = 0;  // the plug-in that registered it first (0: the host)
    VariableKind kind = VariableKind::Text;
    bool removed = false;  // taken off the host; handles to it read as null

    std::string text;      // the value as the console shows it
    float number = 0.0f;   // Number: the value
    LinearColor color{};   // Color: the value, 0-255
};

// The outcome of storing a value: a sentence saying how the value was moved into the
// variable's bounds (empty when it was stored as given), or why it was refused.
using StoreResult = Checked<std::string>;

class HOST_API VariableManager {
public:
    // Creates the variable, or returns the existing one unchanged (its value is kept).
    Variable& Register(std::string_view name, std::string_view defaultText,
                       std::string_view description, bool hasMin, float min, bool hasMax,
                       float max, int ownerPlugin);

    // A live variable by name, or nullptr.
    Variable* Find(std::string_view name);
    // A live variable at an address a handle holds, or nullptr.
    Variable* FromAddress(uintptr_t address);

    // Takes a variable off the host (its handles turn null); false if there is none.
    bool Remove(std::string_view name);

    // Stores a value typed on the console. Refuses a malformed value and changes nothing.
    StoreResult SetFromText(Variable& variable, std::string_view text);
    // Stores a number, clamped into the bounds (an infinity too, where the variable has a
    // bound on its side). NaN is refused and changes nothing: no variable ever holds it.
    StoreResult SetNumber(Variable& variable, float value);
    // Stores a colour as given; one with a NaN component is refused and changes nothing.
    StoreResult SetColor(Variable& variable, LinearColor value);

    // Live variables in registration order.
    std::vector<const Variable*> All() const;

    // Held around every use that may come from the UI side (the variable manager's wrappers,
    // console lines that set a variable): the page and the game both read and write values.
    Lock& lock() { return lock_; }

    static std::optional<LinearColor> ParseColor(std::string_view text);
    static std::string FormatColor(LinearColor color);

private:
    // Hashed: plug-ins look their variables up by name several times every frame.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, std::unique_ptr<Variable>, NameHash, std::equal_to<>> byName_;
    std::vector<Variable*> order_;
    Lock lock_;
};

}  // namespace testbed
