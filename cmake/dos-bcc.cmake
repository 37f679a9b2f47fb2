# Cross-compiling a DOS application with bcc (Debian: bcc bin86 elks-libc): small-model .COM
# programs with a 16-bit int and bcc's DOS C library (-Md), prototypes read (-ansi). The kit's
# generators are built for the build machine all the same (see cmake/dosgenHost.cmake).
#
#   cmake -G Ninja -S app -B build-dos -DCMAKE_TOOLCHAIN_FILE=<kit>/cmake/dos-bcc.cmake
#
# CMake knows DOS as a system (.exe programs); a .COM program's suffix can only be set once
# CMake has read its DOS rules, so this file is read again as the C rules' override, when DOS
# is set, and then sets the suffix alone.
if(DOS)
  set(CMAKE_EXECUTABLE_SUFFIX .COM)
  return()
endif()

set(CMAKE_SYSTEM_NAME DOS)
set(CMAKE_SYSTEM_PROCESSOR i86)

set(CMAKE_C_COMPILER bcc)
set(CMAKE_C_FLAGS_INIT "-ansi -Md")
set(CMAKE_USER_MAKE_RULES_OVERRIDE_C ${CMAKE_CURRENT_LIST_FILE})

# Headers and libraries are bcc's own; programs (the kit's generators among them) the build
# machine's; packages only below CMAKE_FIND_ROOT_PATH, as in any cross build.
set(CMAKE_FIND_ROOT_PATH /usr/lib/bcc)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
