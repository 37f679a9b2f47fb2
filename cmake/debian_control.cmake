# Run by CPack once it has made its packages (CPACK_POST_BUILD_SCRIPTS): adds the control field
# Multi-Arch, for which CPack has no variable, to the Debian package, unpacked and packed again
# with dpkg-deb. The files and their modes stay as they were, owned by root. A maintainer that is
# the placeholder is pointed out, for the packager to name themselves.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${tree}/DEBIAN/control" control)
  if(NOT control MATCHES "(^|\n)Multi-Arch:")
    string(STRIP "${control}" control)
    file(WRITE "${tree}/DEBIAN/control" "${control}\nMulti-Arch: foreign\n")
  endif()
  execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${package}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
if(CPACK_DOSGEN_PLACEHOLDER_CONTACT)
  message(STATUS "The package's maintainer is a placeholder, ${CPACK_PACKAGE_CONTACT}: name the "
    "packager with DOSGEN_PACKAGE_CONTACT=\"Name <address>\" (or DEBFULLNAME and DEBEMAIL) at "
    "configure")
endif()
