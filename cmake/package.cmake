# The kit as packages: `cpack` (or the workflow preset package) makes a Debian package and a
# tar file of the installed tree in the build folder.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/dosgen)

# The Debian copyright file: the machine-readable form, with the licence of LICENSE, and when
# the programs are linked statically, the licences of the libraries linked into them.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "^MIT License\n\nCopyright \\(c\\) [^\n]*\n\n" "" license_terms "${license}")
string(REGEX REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" license_terms "${license_terms}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${license}")
set(holders "${CMAKE_MATCH_1}")
string(STRIP "${license_terms}" license_terms)
set(static_parts "")
if(DOSGEN_STATIC_RUNTIME)
  if("${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}" MATCHES "-stdlib=libc\\+\\+")
    set(cxx_holders "LLVM project contributors (libc++, libc++abi)")
    set(cxx_parts " one holds parts of the GNU C Library (LGPL-2.1+) and of the LLVM C++
 library, libc++ and libc++abi (Apache-2.0 with LLVM-exception exception);")
    set(cxx_license "Apache-2.0 with LLVM-exception exception")
    set(cxx_license_text " The Apache License 2.0 with the LLVM exception, which lets the library be
 linked into a program without the program falling under the licence's terms.
 The system's copy of the licence is /usr/share/common-licenses/Apache-2.0.")
  else()
    set(cxx_holders "Free Software Foundation, Inc. (libstdc++, libgcc)")
    set(cxx_parts " one holds parts of the GNU C Library (LGPL-2.1+) and of libstdc++ and
 libgcc, the run-time libraries of GCC (GPL-3+ with GCC-exception-3.1
 exception);")
    set(cxx_license "GPL-3+ with GCC-exception-3.1 exception")
    set(cxx_license_text " The GNU General Public License, version 3 or later, with the GCC Runtime
 Library Exception, version 3.1, which lets the library be linked into a
 program of any licence. The system's copy of the licence is
 /usr/share/common-licenses/GPL-3.")
  endif()
  set(static_parts "
Files: usr/bin/*
Copyright: ${holders}
 Free Software Foundation, Inc. and others (the GNU C Library)
 ${cxx_holders}
 Thomas E. Dickey, Free Software Foundation, Inc. (ncurses)
 The PNG Reference Library Authors (libpng)
 Jean-loup Gailly and Mark Adler (zlib)
License: Expat and LGPL-2.1+ and ${cxx_license} and X11 and libpng-2.0 and Zlib
Comment: The programs are linked statically. Beside the kit's own code, each
${cxx_parts}
 keyprobe and pixview also hold the terminfo library of ncurses (X11), pixview
 and pixdraw the PNG library libpng (libpng-2.0) with the compression library
 zlib (Zlib). Their licences are below; the copyright files of libc6,
 libstdc++6 or libc++1, libtinfo6, libpng16-16 and zlib1g name their authors
 in full.
 .
 To rebuild the programs against the system's shared libraries instead of
 the copies linked into them, build the kit from its source with
 cmake -DDOSGEN_STATIC_RUNTIME=OFF (see docs/building.md in its source).

License: LGPL-2.1+
 The GNU Lesser General Public License, version 2.1 or later. The system's
 copy of the licence is /usr/share/common-licenses/LGPL-2.1.

License: ${cxx_license}
${cxx_license_text}

License: X11
 Permission is hereby granted, free of charge, to any person obtaining a copy
 of this software and associated documentation files (the \"Software\"), to
 deal in the Software without restriction, including without limitation the
 rights to use, copy, modify, merge, publish, distribute, distribute with
 modifications, sublicense, and/or sell copies of the Software, and to permit
 persons to whom the Software is furnished to do so, subject to the following
 conditions:
 .
 The above copyright notice and this permission notice shall be included in
 all copies or substantial portions of the Software.
 .
 THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
 IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
 FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
 ABOVE COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY,
 WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR
 IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.
 .
 Except as contained in this notice, the name(s) of the above copyright
 holders shall not be used in advertising or otherwise to promote the sale,
 use or other dealings in this Software without prior written authorization.

License: libpng-2.0
 The PNG Reference Library License, version 2, which lets the library be used,
 copied, modified and distributed for any purpose, without fee, provided that
 its origin is not misrepresented, altered versions are marked as such, and
 its copyright notice stays in the source. The copyright file of libpng16-16
 (/usr/share/doc/libpng16-16/copyright) holds its text.

License: Zlib
 This software is provided 'as-is', without any express or implied
 warranty.  In no event will the authors be held liable for any damages
 arising from the use of this software.
 .
 Permission is granted to anyone to use this software for any purpose,
 including commercial applications, and to alter it and redistribute it
 freely, subject to the following restrictions:
 .
 1. The origin of this software must not be misrepresented; you must not
    claim that you wrote the original software. If you use this software
    in a product, an acknowledgment in the product documentation would be
    appreciated but is not required.
 2. Altered source versions must be plainly marked as such, and must not be
    misrepresented as being the original software.
 3. This notice may not be removed or altered from any source distribution.
")
endif()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: dosgen

Files: *
Copyright: ${holders}
License: Expat
 ${license_terms}
${static_parts}" @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/copyright README.md DESTINATION ${doc_dir})
# The README's picture, where its link finds it.
install(FILES ${PROJECT_SOURCE_DIR}/docs/pixview.png DESTINATION ${doc_dir}/docs)

# The packager, who is the package's maintainer: DOSGEN_PACKAGE_CONTACT, in the form
# "Name <address>", given to the configuration or taken from the environment of the first
# configuration that has it, its DOSGEN_PACKAGE_CONTACT, or else DEBFULLNAME and DEBEMAIL as
# Debian's own tools take them (DEBEMAIL may hold the name too, "Name <address>"). Without any
# the package is made all the same, with a placeholder, which CPack points out.
set(DOSGEN_PACKAGE_CONTACT "" CACHE STRING
  "The Debian package's maintainer, \"Name <address>\" (empty: the environment's DOSGEN_PACKAGE_CONTACT, or DEBFULLNAME and DEBEMAIL)")
set(contact "${DOSGEN_PACKAGE_CONTACT}")
set(contact_from "DOSGEN_PACKAGE_CONTACT is")
if(contact STREQUAL "")
  set(contact "$ENV{DOSGEN_PACKAGE_CONTACT}")
endif()
if(contact STREQUAL "" AND "$ENV{DEBEMAIL}" MATCHES "^(([^<>]*[^<> ]) *<([^<>]+)>|([^<> ]+))$")
  set(packager_name "${CMAKE_MATCH_2}")
  set(packager_address "${CMAKE_MATCH_3}${CMAKE_MATCH_4}")
  if(NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(packager_name "$ENV{DEBFULLNAME}")
  endif()
  if(NOT packager_name STREQUAL "")
    set(contact "${packager_name} <${packager_address}>")
    set(contact_from "DEBFULLNAME and DEBEMAIL give")
  endif()
endif()
set(CPACK_DOSGEN_PLACEHOLDER_CONTACT OFF)
if(contact STREQUAL "")
  set(contact "The dosgen authors <dosgen@localhost>")
  set(CPACK_DOSGEN_PLACEHOLDER_CONTACT ON)
elseif(NOT contact MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "${contact_from} \"${contact}\", not the form \"Name <address>\"")
else()
  set_property(CACHE DOSGEN_PACKAGE_CONTACT PROPERTY VALUE "${contact}")
endif()

# The changelog of the native package (version 1.0, without a Debian revision), compressed as
# the system keeps it.
set(changelog_date "Sun, 20 Dec 2026 12:00:00 +0000")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/changelog CONTENT
"dosgen (${PROJECT_VERSION}) unstable; urgency=medium

  * The first release: pixsrc, pixrules, keyprobe, keytab, slopetab, barbtab
    and stampgen with their manual pages and the overview dosgen(7), the CMake
    package, the make fragment and the example application.

 -- ${contact}  ${changelog_date}
" @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
  COMMAND ${DOSGEN_GZIP} -9n -c ${PROJECT_BINARY_DIR}/changelog > ${PROJECT_BINARY_DIR}/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${doc_dir})

# The example application, to copy and build (docs/example.md); what a
# build in its folder made stays out.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/example/ DESTINATION ${doc_dir}/examples
  REGEX "/(show|SHOW\\.COM|version\\.c|keytab\\.c|slopetab\\.c|ahdtbl\\.c|[^/]*\\.inc|bitmap\\.mk|bitmap\\.dep|drawings\\.lst)$" EXCLUDE
  REGEX "/bitmap/[^/]*\\.c$" EXCLUDE
  PATTERN ".git*" EXCLUDE)

# What lintian reports of the package and is so by design, each with the reason: the static
# programs.
if(DOSGEN_STATIC_RUNTIME)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME dosgen)
endif()

# The programs as Debian keeps them: besides stripped, without the compilers' notes (.comment).
find_program(DOSGEN_OBJCOPY NAMES objcopy)
if(DOSGEN_OBJCOPY AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  foreach(program IN LISTS DOSGEN_ALL_PROGRAMS)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${DOSGEN_OBJCOPY}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
    COMMAND_ERROR_IS_FATAL ANY)
endif()")
  endforeach()
endif()

set(CPACK_PACKAGE_NAME dosgen)
set(CPACK_PACKAGE_VENDOR "The dosgen authors")
set(CPACK_PACKAGE_CONTACT "${contact}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "build-time generators for a DOS graphics application")
# The extended description, in lines that fit the package tools' 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
"Seven small command-line programs that a DOS graphics application's build
runs to write C source and make rules: pixsrc (a text drawing of a bitmap as a
C array), pixrules (the make rules of the drawings), keyprobe (key codes
captured at the terminal into key.h), keytab (the key feature table), slopetab
(slope tables), barbtab (arrowhead offsets) and stampgen (the version string
with the date of the build). Their output is the same, byte for byte, on every
host: lines end with a line feed alone, and some generated files end without
one. Beside them, pixdraw turns an image (PNG, PBM), an X bitmap or a generated
bitmap source into a drawing, and pixview shows any of them on the terminal,
writes it as a PNG or PBM image, and checks drawings for the mistakes pixsrc
takes without a word. The CMake package dosgen runs them from a CMake build.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Statically linked programs need no other package; dynamically linked ones what
# dpkg-shlibdeps finds.
if(DOSGEN_STATIC_RUNTIME)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# Multi-Arch: foreign (a build tool, which serves a build for any architecture), a field CPack has
# no variable for: added to the control file once the package is made.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_control.cmake)

# What the package step builds: what is installed, and not the tests (the preset package).
add_custom_target(package_contents)
add_dependencies(package_contents ${DOSGEN_ALL_PROGRAMS} manpages package_changelog)

set(CPACK_ARCHIVE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME})
include(CPack)
