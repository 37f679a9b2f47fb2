# GoogleTest for the test suite: the installed library when it links with the toolchain at hand,
# otherwise built here from its source. A distribution's library is built for its own compiler
# and C++ library; with libc++, a cross compiler or a 32-bit build it does not link (or links
# and fails at run time), so the suite builds its own copy, which always fits.
#
#   DOSGEN_GTEST_SOURCE_DIR  the GoogleTest source (Debian's googletest package puts it in
#                         /usr/src/googletest)
#   DOSGEN_GTEST_FROM_SOURCE ON: skip the installed library and always build from the source
#
# Either way the tests link dosgen_gtest and dosgen_gtest_main (the probe imports the installed
# library's targets, GTest::gtest among them, whether or not it is used; hence names of the
# kit's own), and DOSGEN_GTEST_FOUND is true. Where there is neither, DOSGEN_GTEST_FOUND is false
# and DOSGEN_GTEST_MISSING says what to install.
set(DOSGEN_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest source, used when the installed library does not fit")
option(DOSGEN_GTEST_FROM_SOURCE "Always build GoogleTest from DOSGEN_GTEST_SOURCE_DIR" OFF)

# Whether the installed GTest links into a program of this toolchain and that program runs
# (when it can run here). The answer is kept in the cache until the compiler or its flags change.
function(dosgen_installed_gtest_fits result)
  find_package(GTest QUIET CONFIG)
  if(NOT GTest_FOUND)
    find_package(GTest QUIET MODULE)
  endif()
  set(toolchain "${CMAKE_CXX_COMPILER} ${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS} ${GTest_DIR}")
  if(DEFINED CACHE{DOSGEN_INSTALLED_GTEST_FITS}
     AND DOSGEN_INSTALLED_GTEST_PROBED_WITH STREQUAL toolchain)
    set(${result} ${DOSGEN_INSTALLED_GTEST_FITS} PARENT_SCOPE)
    return()
  endif()
  set(fits OFF)
  if(TARGET GTest::gtest AND TARGET GTest::gtest_main)
    set(dir ${CMAKE_BINARY_DIR}/CMakeFiles/dosgen_gtest_probe)
    file(WRITE ${dir}/probe.cpp
      "#include <gtest/gtest.h>\n#include <string>\n"
      "TEST(probe, strings) { std::string s(\"probe\"); EXPECT_EQ(s.size(), 5u) << s; }\n")
    if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
      try_compile(fits ${dir}/build SOURCES ${dir}/probe.cpp
        LINK_LIBRARIES GTest::gtest GTest::gtest_main
        CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON
        NO_CACHE)
    else()
      try_run(ran fits ${dir}/build ${dir}/probe.cpp
        LINK_LIBRARIES GTest::gtest GTest::gtest_main
        CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON
        NO_CACHE)
      if(fits AND NOT ran EQUAL 0)
        set(fits OFF)
      endif()
    endif()
  endif()
  set(DOSGEN_INSTALLED_GTEST_FITS ${fits} CACHE INTERNAL "whether the installed GoogleTest links with this toolchain")
  set(DOSGEN_INSTALLED_GTEST_PROBED_WITH ${toolchain} CACHE INTERNAL "the toolchain DOSGEN_INSTALLED_GTEST_FITS was found with")
  set(${result} ${fits} PARENT_SCOPE)
endfunction()

set(dosgen_gtest_fits OFF)
if(NOT DOSGEN_GTEST_FROM_SOURCE)
  dosgen_installed_gtest_fits(dosgen_gtest_fits)
endif()
if(dosgen_gtest_fits)
  add_library(dosgen_gtest INTERFACE)
  target_link_libraries(dosgen_gtest INTERFACE GTest::gtest)
  add_library(dosgen_gtest_main INTERFACE)
  target_link_libraries(dosgen_gtest_main INTERFACE GTest::gtest_main)
  set(DOSGEN_GTEST_FOUND ON)
elseif(NOT EXISTS ${DOSGEN_GTEST_SOURCE_DIR}/googletest/CMakeLists.txt)
  set(DOSGEN_GTEST_FOUND OFF)
  if(TARGET GTest::gtest)
    set(why "the installed library does not link with this toolchain")
  else()
    set(why "no library is installed")
  endif()
  string(CONCAT DOSGEN_GTEST_MISSING "GoogleTest: ${why} and there is no source in "
    "DOSGEN_GTEST_SOURCE_DIR (${DOSGEN_GTEST_SOURCE_DIR}): install the source (Debian: apt-get "
    "install googletest, which puts it in /usr/src/googletest) or set DOSGEN_GTEST_SOURCE_DIR")
else()
  set(DOSGEN_GTEST_FOUND ON)
  message(STATUS "GoogleTest: built from ${DOSGEN_GTEST_SOURCE_DIR}")
  # Only the library, not its own tests or install rules; its warnings are its own.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_build_tests OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${DOSGEN_GTEST_SOURCE_DIR}/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(lib gtest gtest_main)
    # Its own code, compiled with the kit's warnings on, warns on some compilers (g++ 12's
    # -Wrestrict inside std::string): not the kit's to fix.
    target_compile_options(${lib} PRIVATE -w)
    add_library(dosgen_${lib} INTERFACE)
    target_link_libraries(dosgen_${lib} INTERFACE ${lib})
  endforeach()
endif()
