# The kit as packages: `cpack` (or the workflow preset package) makes a Debian package and a
# tar file of the installed tree in the build folder.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/dosgen)

# The Debian copyright file: the machine-readable form, with the licence of LICENSE.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "^MIT License\n\nCopyright \\(c\\) [^\n]*\n\n" "" license_terms "${license}")
string(REGEX REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" license_terms "${license_terms}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${license}")
set(holders "${CMAKE_MATCH_1}")
string(STRIP "${license_terms}" license_terms)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: dosgen

Files: *
Copyright: ${holders}
License: Expat
 ${license_terms}
" @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/copyright README.md DESTINATION ${doc_dir})

set(CPACK_PACKAGE_NAME dosgen)
set(CPACK_PACKAGE_VENDOR "The dosgen authors")
set(CPACK_PACKAGE_CONTACT "The dosgen authors <dosgen@localhost>")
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
one. The CMake package dosgen runs them from a CMake build.")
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

set(CPACK_ARCHIVE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME})
include(CPack)
