# PNG images are read and written through libpng and its header png.h (Debian: libpng-dev, for a
# cross build the target's); on Windows through the Windows Imaging Component instead. Checked
# at configure time, so that a missing one is named with its package instead of failing the
# build later in a compile or a link.
#
# DOSGEN_PNG_LIBRARIES: what a program links for libpng. A cross build's target libraries lie in
# its own folder, where its programs and tests, run under an emulator, would not find them as
# shared libraries: there they are always the archives.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

function(dosgen_check_png)
  if(CMAKE_CROSSCOMPILING)
    set(package "the target's libpng-dev (Debian: libpng-dev for ${CMAKE_LIBRARY_ARCHITECTURE}; the presets arm64 and s390x unpack it into their build folder, see cmake/linux-cross.cmake)")
  else()
    set(package "libpng-dev (Debian: apt-get install libpng-dev)")
  endif()
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("#include <png.h>\nint main() { return 0; }" DOSGEN_HAVE_PNG_H)
  if(NOT DOSGEN_HAVE_PNG_H)
    unset(DOSGEN_HAVE_PNG_H CACHE)
    message(FATAL_ERROR "pixview and pixdraw need the PNG header png.h, which the compiler does "
      "not find: install ${package}")
  endif()
  set(CMAKE_REQUIRED_LIBRARIES ${DOSGEN_PNG_LIBRARIES})
  check_cxx_source_compiles([[
    #include <png.h>
    int main() { return png_access_version_number() > 0 ? 0 : 1; }]]
    DOSGEN_HAVE_LIBPNG)
  cmake_pop_check_state()
  if(NOT DOSGEN_HAVE_LIBPNG)
    unset(DOSGEN_HAVE_LIBPNG CACHE)
    message(FATAL_ERROR "pixview and pixdraw need the PNG library (-lpng -lz), which does not "
      "link: install ${package}")
  endif()
endfunction()

if(CMAKE_CROSSCOMPILING)
  set(DOSGEN_PNG_LIBRARIES -l:libpng.a -l:libz.a m)
else()
  set(DOSGEN_PNG_LIBRARIES png z m)
endif()
if(NOT WIN32)
  dosgen_check_png()
endif()
