# DOSGEN_STATIC_RUNTIME: link the programs statically, run-time libraries included. A generator's
# whole run is then little more than that of an empty C program (no shared libraries to find,
# load and relocate at every start), and its memory smaller.
#
# The default is on where a static link can work at all (never on macOS, which has no static C
# library) and where this machine has the static archives the programs need (the C and C++
# run-time libraries, terminfo for keyprobe); a distribution without them is told here, at
# configure time. Asked for explicitly where it cannot link, the configuration stops with the
# reason.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

function(dosgen_static_link_works result)
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static)
  if(NOT WIN32)
    set(CMAKE_REQUIRED_LIBRARIES tinfo png z m) # keyprobe's terminal, PNG images
  endif()
  set(CMAKE_REQUIRED_QUIET ON)
  # What the programs use of the run-time: strings, containers, exceptions, stdio, math.
  check_cxx_source_compiles([[
    #include <cmath>
    #include <cstdio>
    #include <stdexcept>
    #include <string>
    #include <vector>
    int main(int argc, char** argv)
    {
        try {
            std::vector<std::string> v(argv, argv + argc);
            if (v.size() > 9)
                throw std::runtime_error(v[0]);
            std::printf("%zu %f", v.size(), std::sqrt(static_cast<double>(argc)));
        } catch (const std::exception& e) {
            std::fputs(e.what(), stderr);
            return 1;
        }
        return 0;
    }]] DOSGEN_STATIC_LINK_WORKS)
  cmake_pop_check_state()
  set(${result} ${DOSGEN_STATIC_LINK_WORKS} PARENT_SCOPE)
endfunction()

if(APPLE)
  if(DOSGEN_STATIC_RUNTIME)
    message(FATAL_ERROR "DOSGEN_STATIC_RUNTIME: macOS cannot link a program statically; configure with -DDOSGEN_STATIC_RUNTIME=OFF")
  endif()
  set(dosgen_static_default OFF)
  set(dosgen_static_why "macOS has no static C library")
elseif(DEFINED DOSGEN_STATIC_RUNTIME AND NOT DOSGEN_STATIC_RUNTIME)
  set(dosgen_static_default OFF)
else()
  dosgen_static_link_works(dosgen_static_default)
  set(dosgen_static_why "this machine lacks the static archives of the C or C++ run-time library or of terminfo or libpng (libc.a, libstdc++.a or libc++.a, libtinfo.a, libpng.a, libz.a)")
  if(NOT dosgen_static_default AND DOSGEN_STATIC_RUNTIME)
    message(FATAL_ERROR
      "DOSGEN_STATIC_RUNTIME is on, but a static link fails: ${dosgen_static_why}. "
      "Install them (on Debian: libc6-dev, libstdc++-12-dev or libc++-dev and libc++abi-dev, "
      "libncurses-dev, libpng-dev) or configure with -DDOSGEN_STATIC_RUNTIME=OFF")
  endif()
endif()
option(DOSGEN_STATIC_RUNTIME "Link the programs statically, run-time libraries included" ${dosgen_static_default})
if(APPLE)
  message(STATUS "Programs linked with shared run-time libraries: ${dosgen_static_why}")
elseif(NOT dosgen_static_default AND DEFINED dosgen_static_why)
  message(WARNING "Programs linked with shared run-time libraries: ${dosgen_static_why}")
endif()
