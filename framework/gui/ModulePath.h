#pragma once
// Where the code runs from. Implemented once per platform.

#include <string>

namespace lumigui {

// The file of the module (plug-in or program) that holds this code, as a UTF-8 path
// with '/' between folders; empty when the system does not tell.
std::string thisModulePath();

} // namespace lumigui
