# The hardening a Debian package's build gives its programs (dpkg-buildflags with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all), for every program of the kit in both link modes, each
# flag where the compiler and linker at hand take it: the stack protector (-fstack-protector-strong),
# the checked string and stdio functions (_FORTIFY_SOURCE=2, in every configuration but Debug,
# since they work only with optimisation), relocations read-only after start-up and bound at
# once (-z relro, -z now), and with the shared run-time libraries position-independent
# executables. They come first on every command line, so that a packager's own CFLAGS, CXXFLAGS
# and LDFLAGS (CMAKE_<LANG>_FLAGS, CMAKE_EXE_LINKER_FLAGS) come after them and win; a packager's
# flags that set _FORTIFY_SOURCE themselves replace the kit's. A build under a sanitizer takes no
# _FORTIFY_SOURCE: the checked functions would hide accesses from the sanitizer's own.
include(CheckCSourceCompiles)
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)
include(CMakePushCheckState)

set(dosgen_hardening "")
check_cxx_compiler_flag(-fstack-protector-strong DOSGEN_HAS_STACK_PROTECTOR)
if(DOSGEN_HAS_STACK_PROTECTOR)
  list(APPEND dosgen_hardening -fstack-protector-strong)
endif()

set(dosgen_packager_flags "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}")
if(NOT dosgen_packager_flags MATCHES "_FORTIFY_SOURCE|-fsanitize=" AND NOT DOSGEN_FUZZ)
  # The checked functions in use, without a warning, as the programs call them.
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -Werror ${dosgen_hardening}")
  set(CMAKE_REQUIRED_QUIET ON)
  check_c_source_compiles([[
    #include <stdio.h>
    #include <string.h>
    int main(int argc, char** argv)
    {
        char buffer[16];
        memcpy(buffer, argv[0], (size_t)argc < sizeof buffer ? (size_t)argc : sizeof buffer);
        return snprintf(buffer, sizeof buffer, "%d", argc) < 0 || fputs(buffer, stdout) == EOF;
    }]] DOSGEN_HAS_FORTIFY_SOURCE)
  cmake_pop_check_state()
  if(DOSGEN_HAS_FORTIFY_SOURCE)
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
endif()

set(dosgen_hardening_link "")
foreach(option relro now)
  check_linker_flag(CXX LINKER:-z,${option} DOSGEN_LINKER_HAS_Z_${option})
  if(DOSGEN_LINKER_HAS_Z_${option})
    string(APPEND dosgen_hardening_link " -Wl,-z,${option}")
  endif()
endforeach()

list(JOIN dosgen_hardening " " dosgen_hardening)
foreach(lang C CXX)
  string(PREPEND CMAKE_${lang}_FLAGS "${dosgen_hardening} ")
endforeach()
string(PREPEND CMAKE_EXE_LINKER_FLAGS "${dosgen_hardening_link} ")

if(NOT DOSGEN_STATIC_RUNTIME)
  check_pie_supported(LANGUAGES C CXX)
  if(CMAKE_CXX_LINK_PIE_SUPPORTED)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  endif()
endif()
