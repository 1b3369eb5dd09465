// The host's console variables: registration, bounds, typed values and their texts.
#include "Variables.h"

#include <cmath>
#include <cstdio>

#include "../base/Numbers.h"

namespace testbed {

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

}  // namespace

std::optional<LinearColor> VariableManager::ParseColor(std::string_view text) {
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    if (text[0] != '#') return std::nullopt;
    for (size_t i = 1; i < text.size(); ++i)
        if (!IsHexDigit(text[i])) return std::nullopt;
    auto byte = [&](size_t at) { return float(HexValue(text[at]) * 16 + HexValue(text[at + 1])); };
    LinearColor c{byte(1), byte(3), byte(5), 255.0f};
    if (text.size() == 9) c.A = byte(7);
    return c;
}

std::string VariableManager::FormatColor(LinearColor c) {
    auto component = [](float v) {
        const float clamped = std::fmin(255.0f, std::fmax(0.0f, v));
        return int(std::lround(clamped));
    };
    char buffer[16];
    // Opaque colours print as they are usually typed; others keep their alpha.
    if (component(c.A) == 255)
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", component(c.R), component(c.G), component(c.B));
    else
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", component(c.R), component(c.G),
                      component(c.B), component(c.A));
    return buffer;
}

Variable& VariableManager::Register(std::string_view name, std::string_view defaultText,
                                    std::string_view description, bool hasMin, float min,
                                    bool hasMax, float max, int ownerPlugin) {
    if (auto it = byName_.find(name); it != byName_.end()) {
        Variable& existing = *it->second;
        if (existing.removed) {
            // Coming back after removal: the variable keeps the value it had and its first
            // registration's default, description and bounds, as a later registration of a
            // variable still on the host does (a host keeps the user's settings).
            existing.removed = false;
            order_.push_back(&existing);
        }
        return existing;
    }
    auto variable = std::make_unique<Variable>();
    variable->name.assign(name);
    variable->defaultText.assign(defaultText);
    variable->description.assign(description);
    // A NaN bound bounds nothing (every comparison with it is false): the side is unbounded.
    variable->hasMin = hasMin && !std::isnan(min);
    variable->min = variable->hasMin ? min : 0.0f;
    variable->hasMax = hasMax && !std::isnan(max);
    variable->max = variable->hasMax ? max : 0.0f;
    variable->ownerPlugin = ownerPlugin;
    if (ParseColor(defaultText))
        variable->kind = VariableKind::Color;
    else if (ParseFloat(defaultText))
        variable->kind = VariableKind::Number;
    else
        variable->kind = VariableKind::Text;
    Variable& ref = *variable;
    byName_.emplace(ref.name, std::move(variable));
    order_.push_back(&ref);
    SetFromText(ref, defaultText);
    return ref;
}

Variable* VariableManager::Find(std::string_view name) {
    auto it = byName_.find(name);
    if (it == byName_.end() || it->second->removed) return nullptr;
    return it->second.get();
}

Variable* VariableManager::FromAddress(uintptr_t address) {
    if (address == 0) return nullptr;
    for (Variable* v : order_)
        if (reinterpret_cast<uintptr_t>(v) == address) return v->removed ? nullptr : v;
    return nullptr;
}

bool VariableManager::Remove(std::string_view name) {
    Variable* v = Find(name);
    if (!v) return false;
    v->removed = true;
    std::erase(order_, v);
    return true;
}

StoreResult VariableManager::SetFromText(Variable& variable, std::string_view text) {
    switch (variable.kind) {
        case VariableKind::Number: {
            // Values follow the one number grammar; an integer or boolean variable holds
            // any float too, and is read back saturated into int's range.
            auto number = ParseFloat(text);
            if (!number) return Refuse(variable.name, number.refusal().why + "; " + variable.name + " is unchanged");
            return SetNumber(variable, *number);
        }
        case VariableKind::Color: {
            auto color = ParseColor(text);
            if (!color)
                return Refuse(variable.name,
                              "'" + std::string(text) + "' is not a colour like #RRGGBB; " + variable.name + " is unchanged");
            return SetColor(variable, *color);
        }
        case VariableKind::Text:
            variable.text.assign(text);
            return std::string();
    }
    return Refuse(variable.name, "unknown variable kind");
}

StoreResult VariableManager::SetNumber(Variable& variable, float value) {
    if (variable.kind == VariableKind::Color) {
        return Refuse(variable.name, variable.name + " holds a colour, not a number; it is unchanged");
    }
    // NaN is no value: it compares false with both bounds, so it would pass any of them and
    // reach every reader. It is refused as a malformed console value is. An infinity is a
    // value beyond a bound like any other, and is clamped to it.
    if (std::isnan(value)) return Refuse(variable.name, "NaN is not a number; " + variable.name + " is unchanged");
    std::string message;
    float stored = value;
    if (variable.hasMin && stored < variable.min) {
        stored = variable.min;
        message = FloatText(value) + " is below the minimum " + FloatText(variable.min) +
                  "; stored " + FloatText(stored);
    } else if (variable.hasMax && stored > variable.max) {
        stored = variable.max;
        message = FloatText(value) + " is above the maximum " + FloatText(variable.max) +
                  "; stored " + FloatText(stored);
    }
    variable.number = stored;
    variable.kind = VariableKind::Number;
    variable.text = FloatText(stored);
    return message;
}

StoreResult VariableManager::SetColor(Variable& variable, LinearColor value) {
    if (variable.kind != VariableKind::Color) {
        return Refuse(variable.name, variable.name + " holds a number, not a colour; it is unchanged");
    }
    if (std::isnan(value.R) || std::isnan(value.G) || std::isnan(value.B) || std::isnan(value.A))
        return Refuse(variable.name, "a colour with a NaN component is no colour; " + variable.name + " is unchanged");
    variable.color = value;
    variable.text = FormatColor(value);
    return std::string();
}

std::vector<const Variable*> VariableManager::All() const {
    return {order_.begin(), order_.end()};
}

}  // namespace testbed
