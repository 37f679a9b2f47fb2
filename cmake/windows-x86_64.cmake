# Cross-compiling the kit for 64-bit Windows with mingw-w64 (the preset "windows"). The -posix
# compilers are named explicitly: the plain names may point to the win32 thread model, whose
# C++ library lacks std::thread and friends. Everything is linked statically, so that a program
# needs no libstdc++, libgcc or winpthread DLL beside it. Programs and tests built here run under
# wine, with a wine prefix of their own inside the build folder, wine's debug messages off, and
# without the .NET and HTML engines, whose installation wine would otherwise offer in a window.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(DOSGEN_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
  env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= ${DOSGEN_WINE})
