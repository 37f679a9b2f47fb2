# Cross-compiling the kit for another Linux machine with Debian's cross compilers, its programs
# and tests run under qemu-user (the presets "arm64" and "s390x"). Included by a toolchain file
# of the target that sets dosgen_triplet (aarch64-linux-gnu), dosgen_debian_arch (arm64),
# dosgen_qemu (qemu-aarch64) and CMAKE_SYSTEM_PROCESSOR.
#
# The cross compilers bring the target's C and C++ libraries (/usr/<triplet>), not its terminfo
# and PNG libraries: the target's libncurses-dev, libtinfo6, libpng-dev, libpng16-16, zlib1g-dev
# and zlib1g are unpacked into a folder of the build
# (DOSGEN_TARGET_SYSROOT, by default <build>/sysroot) with apt-get download and dpkg -x, under a
# private package list in that folder, so that nothing of the machine changes (installing them
# through multiarch would bring the build machine's own libraries to the target's versions).
set(CMAKE_SYSTEM_NAME Linux)

foreach(tool gcc g++)
  find_program(dosgen_cross_${tool} ${dosgen_triplet}-${tool})
  if(NOT dosgen_cross_${tool})
    message(FATAL_ERROR "No ${dosgen_triplet}-${tool}: install the cross compiler "
      "(Debian: apt-get install g++-${dosgen_triplet})")
  endif()
endforeach()
set(CMAKE_C_COMPILER ${dosgen_cross_gcc})
set(CMAKE_CXX_COMPILER ${dosgen_cross_g++})
set(CMAKE_LIBRARY_ARCHITECTURE ${dosgen_triplet})

if(NOT DOSGEN_TARGET_SYSROOT)
  set(DOSGEN_TARGET_SYSROOT ${CMAKE_BINARY_DIR}/sysroot CACHE PATH
    "The target's packages that the cross compiler lacks (its terminfo and PNG libraries), unpacked")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DOSGEN_TARGET_SYSROOT)

# The target's terminfo and PNG libraries, fetched once into the sysroot.
set(dosgen_sysroot_made FALSE)
if(EXISTS ${DOSGEN_TARGET_SYSROOT}/usr/lib/${dosgen_triplet}/libtinfo.a AND
   EXISTS ${DOSGEN_TARGET_SYSROOT}/usr/lib/${dosgen_triplet}/libpng.a AND
   EXISTS ${DOSGEN_TARGET_SYSROOT}/usr/lib/${dosgen_triplet}/libz.a)
  set(dosgen_sysroot_made TRUE)
endif()
find_program(dosgen_apt_get apt-get)
find_program(dosgen_dpkg dpkg)
get_property(dosgen_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT dosgen_sysroot_made AND NOT dosgen_in_try_compile AND dosgen_apt_get AND dosgen_dpkg)
  message(STATUS "Fetching the ${dosgen_debian_arch} terminfo and PNG libraries into ${DOSGEN_TARGET_SYSROOT}")
  set(apt ${DOSGEN_TARGET_SYSROOT}/apt)
  file(MAKE_DIRECTORY ${apt}/lists/partial ${apt}/cache/archives/partial ${apt}/debs)
  set(apt_options
    -o Dir::State::Lists=${apt}/lists -o Dir::Cache=${apt}/cache -o Dir::State::status=/dev/null
    -o APT::Architecture=${dosgen_debian_arch} -o APT::Architectures::=${dosgen_debian_arch}
    -o APT::Sandbox::User=root -q)
  execute_process(COMMAND ${dosgen_apt_get} ${apt_options} update
    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE why)
  if(NOT failed)
    execute_process(COMMAND ${dosgen_apt_get} ${apt_options} download
        libncurses-dev:${dosgen_debian_arch} libtinfo6:${dosgen_debian_arch}
        libpng-dev:${dosgen_debian_arch} libpng16-16:${dosgen_debian_arch}
        zlib1g-dev:${dosgen_debian_arch} zlib1g:${dosgen_debian_arch}
      WORKING_DIRECTORY ${apt}/debs RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE why)
  endif()
  if(NOT failed)
    file(GLOB debs ${apt}/debs/*.deb)
    foreach(deb IN LISTS debs)
      execute_process(COMMAND ${dosgen_dpkg} -x ${deb} ${DOSGEN_TARGET_SYSROOT} RESULT_VARIABLE failed)
    endforeach()
    # The development link points at the library's absolute place on the target.
    file(CREATE_LINK ../../../lib/${dosgen_triplet}/libtinfo.so.6
      ${DOSGEN_TARGET_SYSROOT}/usr/lib/${dosgen_triplet}/libtinfo.so SYMBOLIC)
  endif()
  if(failed)
    message(WARNING "Could not fetch the ${dosgen_debian_arch} terminfo and PNG libraries: ${why}")
  endif()
endif()

# The sysroot's headers and libraries after the cross compiler's own.
set(CMAKE_C_FLAGS_INIT "-idirafter ${DOSGEN_TARGET_SYSROOT}/usr/include")
set(CMAKE_CXX_FLAGS_INIT "-idirafter ${DOSGEN_TARGET_SYSROOT}/usr/include")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${DOSGEN_TARGET_SYSROOT}/usr/lib/${dosgen_triplet}")

set(CMAKE_FIND_ROOT_PATH /usr/${dosgen_triplet} ${DOSGEN_TARGET_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The target's programs run under qemu-user, which finds the target's shared libraries (the
# tests link the C++ library dynamically) where the cross compiler's are.
find_program(dosgen_qemu_program ${dosgen_qemu})
if(NOT dosgen_qemu_program)
  message(FATAL_ERROR "No ${dosgen_qemu}: the ${CMAKE_SYSTEM_PROCESSOR} programs and tests run "
    "under it (Debian: apt-get install qemu-user)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${dosgen_qemu_program} -L /usr/${dosgen_triplet})
