// Fixture plug-in libraries that more than one test file loads, built beside the tests.
#pragma once

#include <string>

namespace e2e {

// Misbehaves where MISBEHAVING_PLUGIN says (tests/fixtures/MisbehavingPlugin.cpp).
inline const std::string kMisbehaving = std::string(FIXTURE_DIR) + "/libmisbehaving_plugin.so";

}  // namespace e2e
