// Names the exception a plug-in let out: its type, demangled, and its what().
#include "PluginFault.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace testbed {

namespace {

std::string Demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

}  // namespace

std::string PluginFault::Message() const {
    return "'" + plugin + "' " + entryPoint + " threw " + exception + (what.empty() ? "" : ": " + what);
}

PluginFault CurrentExceptionAsFault(std::string plugin, std::string entryPoint) {
    PluginFault fault{std::move(plugin), std::move(entryPoint), "an exception of unknown type", ""};
    if (const std::type_info* type = abi::__cxa_current_exception_type()) fault.exception = Demangled(type->name());
    try {
        throw;
    } catch (const std::exception& e) {
        // A what() of the plug-in's own may give a null pointer: no text then.
        if (const char* said = e.what()) fault.what = said;
    } catch (...) {
    }
    return fault;
}

}  // namespace testbed
