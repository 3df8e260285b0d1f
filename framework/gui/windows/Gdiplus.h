#pragma once
// GDI+ for the Windows drawing back end, started once per process on first use, and the
// conversions between the toolkit's UTF-8 and the wide strings Windows takes.

#include <windows.h>
// After windows.h: GDI+ needs its COM types (IStream), which the lean header leaves out.
#include <objidl.h>
// GDI+'s headers use min and max unqualified, which the build keeps out of windows.h.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>

#include <string>
#include <string_view>

namespace lumigui {

// Starts GDI+ the first time it is called (never from DllMain); false when GDI+ cannot
// run. It stays up until the process ends: objects cached by the back end outlive any
// one editor.
bool gdiplusReady();

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

} // namespace lumigui
