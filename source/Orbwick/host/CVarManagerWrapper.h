// The host's console: variables, commands and command execution for one plug-in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "CVarWrapper.h"
#include "HostApi.h"

class HOST_API CVarManagerWrapper {
public:
    // The address names the host's record of the plug-in this manager serves.
    explicit CVarManagerWrapper(uintptr_t address) : memory_address(address) {}

    // Creates a variable (or finds the existing one, whose value is kept).
    CVarWrapper registerCvar(std::string_view name, std::string_view defaultValue,
                             std::string_view description = "", bool searchable = true,
                             bool hasMin = false, float min = 0.0f, bool hasMax = false,
                             float max = 0.0f, bool saveToConfig = true);

    // Creates a console command. The callback receives the command's words, the
    // command's own name first.
    void registerNotifier(std::string_view name,
                          std::function<void(std::vector<std::string>)> callback,
                          std::string_view description, unsigned char permissions);

    // Looks a variable up by name; a null handle when there is none.
    CVarWrapper getCvar(std::string_view name);

    // Runs one console line, as if typed.
    void executeCommand(std::string_view command, bool log = true);

    uintptr_t memory_address;
};
