// A plug-in's exception caught at the host's boundary. Whatever escapes a plug-in's entry
// point (onLoad, onUnload, a drawable, a hook, work handed to Execute, a notifier, the
// settings page) stops there: the host keeps the fault, calls that plug-in no more, and the
// front end refuses the line or fails the check with the fault's message.
#pragma once

#include <string>

#include "../../Orbwick/host/HostApi.h"

namespace testbed {

struct HOST_API PluginFault {
    std::string plugin;      // the plug-in's name as loaded
    std::string entryPoint;  // "onLoad", "a drawable", "a hook of 'EVENT'", ...
    std::string exception;   // the thrown type, demangled ("std::runtime_error")
    std::string what;        // what() of a std::exception; empty for anything else (or a null what())

    // "'CarBallLine' onLoad threw std::runtime_error: config file missing"
    std::string Message() const;
};

// Inside a catch block: the exception being handled, as a fault of `plugin` in `entryPoint`.
HOST_API PluginFault CurrentExceptionAsFault(std::string plugin, std::string entryPoint);

}  // namespace testbed
