// A handle to one console variable held by the host.
#pragma once

#include <cstdint>

#include "HostApi.h"
#include "Vector.h"

class HOST_API CVarWrapper {
public:
    explicit CVarWrapper(uintptr_t address = 0) : memory_address(address) {}

    // True when the handle names no registered variable; reads then return zeros
    // and writes are ignored.
    bool IsNull() const;
    explicit operator bool() const { return !IsNull(); }

    bool getBoolValue() const;
    int getIntValue() const;
    float getFloatValue() const;
    // Colour components on the 0-255 scale.
    LinearColor getColorValue() const;

    // The host keeps every stored value inside the variable's bounds.
    void setValue(int value);
    void setValue(float value);
    void setValue(LinearColor value);

    uintptr_t memory_address;
};
