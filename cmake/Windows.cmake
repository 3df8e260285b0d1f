# Settings of the Windows cross build (cmake/toolchains/*-w64-mingw32.cmake).
#
# Every program and the plug-in module link the C++ runtime, winpthreads and
# libgcc statically, so they import only system DLLs and run from any folder.
add_link_options(-static -static-libgcc -static-libstdc++)
# Unicode Win32 API (the W functions), and no min/max macros from windows.h.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601)

# The bitmaps (plugin/resources) are drawn by the Linux build's generators and
# copied into the Windows bundle; every other area has a Windows build: the
# toolkit draws with GDI+ (framework/gui/windows).
set(LUMIPANE_WINDOWS_AREAS plugin/engine plugin/core framework/vst framework/gui plugin/shell plugin/editor
    tools tests bench)

# GoogleTest from Debian's sources, built with the cross compiler.
function(lumipane_windows_gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endfunction()

# Paths compiled into test programs must be ones the Windows side can open:
# wine shows the Linux root as drive Z:.
function(lumipane_windows_path out path)
  set(${out} "Z:${path}" PARENT_SCOPE)
endfunction()
