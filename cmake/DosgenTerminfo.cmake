# keyprobe's terminal back end needs the terminfo library and its header term.h (Debian:
# libncurses-dev, for a cross build the target's). Checked at configure time, so that a missing
# one is named with its package instead of failing the build later in a compile or a link.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

function(dosgen_check_terminfo)
  if(CMAKE_CROSSCOMPILING)
    set(package "the target's libncurses-dev (Debian: libncurses-dev for ${CMAKE_LIBRARY_ARCHITECTURE}; the presets arm64 and s390x unpack it into their build folder, see cmake/linux-cross.cmake)")
  else()
    set(package "libncurses-dev (Debian: apt-get install libncurses-dev)")
  endif()
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("#include <term.h>\nint main() { return 0; }" DOSGEN_HAVE_TERM_H)
  if(NOT DOSGEN_HAVE_TERM_H)
    unset(DOSGEN_HAVE_TERM_H CACHE)
    message(FATAL_ERROR "keyprobe needs the terminfo header term.h, which the compiler does not "
      "find: install ${package}")
  endif()
  set(CMAKE_REQUIRED_LIBRARIES tinfo)
  check_cxx_source_compiles([[
    #include <term.h>
    int main() { return setupterm(nullptr, 1, nullptr) == 0 ? 0 : tigetflag(const_cast<char*>("am")); }]]
    DOSGEN_HAVE_TINFO)
  cmake_pop_check_state()
  if(NOT DOSGEN_HAVE_TINFO)
    unset(DOSGEN_HAVE_TINFO CACHE)
    message(FATAL_ERROR "keyprobe needs the terminfo library (-ltinfo), which does not link: "
      "install ${package}")
  endif()
endfunction()

if(NOT WIN32)
  dosgen_check_terminfo()
endif()
