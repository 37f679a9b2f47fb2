# The libraries the programs link beyond the C and C++ run-time: the terminfo library for
# keyprobe's terminal, libpng for the pictures of pixview and pixdraw (on Windows the system's
# console and the Windows Imaging Component serve instead). Each is checked at configure time, so
# that a missing one is named with its Debian package (for a cross build the target's) instead of
# failing the build later in a compile or a link.
#
# DOSGEN_PNG_LIBRARIES: what a program links for libpng. A cross build's target libraries lie in
# its own folder, where its programs and tests, run under an emulator, would not find them as
# shared libraries: there they are always the archives.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

# dosgen_require_library(NAME WHO <"keyprobe needs"> KIND <terminfo> HEADER <term.h>
#   FLAGS <-ltinfo> PACKAGE <libncurses-dev> LINK <libraries...> SOURCE <a main that uses it>)
# NAME names the cached results; the messages read "WHO the KIND header HEADER" and "WHO the
# KIND library (FLAGS)".
function(dosgen_require_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "WHO;KIND;HEADER;FLAGS;PACKAGE;SOURCE" "LINK")
  if(CMAKE_CROSSCOMPILING)
    set(package "the target's ${arg_PACKAGE} (Debian: ${arg_PACKAGE} for ${CMAKE_LIBRARY_ARCHITECTURE}; the presets arm64 and s390x unpack it into their build folder, see cmake/linux-cross.cmake)")
  else()
    set(package "${arg_PACKAGE} (Debian: apt-get install ${arg_PACKAGE})")
  endif()
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("#include <${arg_HEADER}>\nint main() { return 0; }" DOSGEN_HAVE_${name}_H)
  if(NOT DOSGEN_HAVE_${name}_H)
    unset(DOSGEN_HAVE_${name}_H CACHE)
    message(FATAL_ERROR "${arg_WHO} the ${arg_KIND} header ${arg_HEADER}, which the compiler does "
      "not find: install ${package}")
  endif()
  set(CMAKE_REQUIRED_LIBRARIES ${arg_LINK})
  check_cxx_source_compiles("#include <${arg_HEADER}>\n${arg_SOURCE}" DOSGEN_HAVE_${name}_LIBRARY)
  cmake_pop_check_state()
  if(NOT DOSGEN_HAVE_${name}_LIBRARY)
    unset(DOSGEN_HAVE_${name}_LIBRARY CACHE)
    message(FATAL_ERROR "${arg_WHO} the ${arg_KIND} library (${arg_FLAGS}), which does not link: "
      "install ${package}")
  endif()
endfunction()

if(CMAKE_CROSSCOMPILING)
  set(DOSGEN_PNG_LIBRARIES -l:libpng.a -l:libz.a m)
else()
  set(DOSGEN_PNG_LIBRARIES png z m)
endif()
if(NOT WIN32)
  dosgen_require_library(TERMINFO WHO "keyprobe needs" KIND terminfo HEADER term.h FLAGS -ltinfo
    PACKAGE libncurses-dev LINK tinfo
    SOURCE "int main() { return setupterm(nullptr, 1, nullptr) == 0 ? 0 : tigetflag(const_cast<char*>(\"am\")); }")
  dosgen_require_library(PNG WHO "pixview and pixdraw need" KIND PNG HEADER png.h FLAGS "-lpng -lz"
    PACKAGE libpng-dev LINK ${DOSGEN_PNG_LIBRARIES}
    SOURCE "int main() { return png_access_version_number() > 0 ? 0 : 1; }")
endif()
