# The kit inside a build that cross-compiles (a DOS application's build with a DOS compiler):
# the generators run during that build, so they are built for the build machine, never for the
# target. An ExternalProject configures the kit's own source tree a second time with the host's
# compilers; dosgen::<program> are imported executables of what it builds.
include(ExternalProject)

set(DOSGEN_HOST_C_COMPILER cc CACHE STRING
    "The build machine's C compiler, for the kit's generators in a cross build")
set(DOSGEN_HOST_CXX_COMPILER c++ CACHE STRING
    "The build machine's C++ compiler, for the kit's generators in a cross build")

set(host_dir "${CMAKE_CURRENT_BINARY_DIR}/host")
set(host_suffix "")
if(CMAKE_HOST_WIN32)
  set(host_suffix .exe)
endif()
set(host_programs "")
foreach(program IN LISTS DOSGEN_ALL_PROGRAMS)
  list(APPEND host_programs "${host_dir}/bin/${program}${host_suffix}")
endforeach()

# The host build's own tests and example stay out; nothing of the cross build's toolchain
# reaches it.
ExternalProject_Add(dosgen_host
  SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}"
  BINARY_DIR "${host_dir}"
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_C_COMPILER=${DOSGEN_HOST_C_COMPILER}
    -DCMAKE_CXX_COMPILER=${DOSGEN_HOST_CXX_COMPILER}
    -DCMAKE_TOOLCHAIN_FILE=
    -DBUILD_TESTING=OFF
    -DDOSGEN_INSTALL=OFF
  BUILD_BYPRODUCTS ${host_programs}
  INSTALL_COMMAND ""
  USES_TERMINAL_CONFIGURE ON
  USES_TERMINAL_BUILD ON)

# The host build runs again when a source of the programs changes: the DOS layer's sources for
# the build machine's kind of host, which is what the host build compiles.
include("${CMAKE_CURRENT_SOURCE_DIR}/dos/sources.cmake")
if(CMAKE_HOST_WIN32)
  dosgen_dos_sources(windows host_services host_keys host_console)
  dosgen_dos_image_sources(windows host_images)
else()
  dosgen_dos_sources(posix host_services host_keys host_console)
  dosgen_dos_image_sources(posix host_images)
endif()
file(GLOB host_sources
  "${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt" "${CMAKE_CURRENT_SOURCE_DIR}/cmake/*.cmake")
list(APPEND host_sources "${CMAKE_CURRENT_SOURCE_DIR}/dos/CMakeLists.txt"
  "${CMAKE_CURRENT_SOURCE_DIR}/dos/sources.cmake" ${host_services} ${host_keys} ${host_console}
  ${host_images})
foreach(program IN LISTS DOSGEN_ALL_PROGRAMS)
  list(APPEND host_sources "${CMAKE_CURRENT_SOURCE_DIR}/${program}/${program}.cpp")
endforeach()
# The headers of a program's own folder.
file(GLOB program_headers "${CMAKE_CURRENT_SOURCE_DIR}/pixsrc/*.h"
  "${CMAKE_CURRENT_SOURCE_DIR}/slopetab/*.h")
list(APPEND host_sources ${program_headers})
ExternalProject_Add_StepDependencies(dosgen_host build ${host_sources})

foreach(program location IN ZIP_LISTS DOSGEN_ALL_PROGRAMS host_programs)
  add_executable(dosgen::${program} IMPORTED GLOBAL)
  set_target_properties(dosgen::${program} PROPERTIES IMPORTED_LOCATION "${location}")
  add_dependencies(dosgen::${program} dosgen_host)
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/dosgenFunctions.cmake")
