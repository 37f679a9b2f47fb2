# The kit for Windows users: `cpack` in the Windows build (or the workflow preset windows) makes
# dosgen-<version>-win64.zip in the build folder, a folder to unpack anywhere: bin/ with every
# program, share/doc/dosgen/ with the README, the licence, the manual pages as HTML and the
# example, share/dosgen/dosgen.mk, and lib/cmake/dosgen/, the CMake package, whose paths are
# relative to where it lies.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/dosgen)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${doc_dir})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/example/ DESTINATION ${doc_dir}/example PATTERN ".git*" EXCLUDE)

set(CPACK_PACKAGE_NAME dosgen)
set(CPACK_PACKAGE_VENDOR "The dosgen authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
