# The target `example`: builds the kit's programs, copies example/ to a clean folder in the
# build tree, runs the example's make there with the programs just built, and ends with what
# show prints.
find_program(DOSGEN_MAKE NAMES gmake make)

# The make fragment beside the programs, as an installed kit has it (<prefix>/bin and
# <prefix>/share/dosgen/dosgen.mk): a makefile given KIT=build/bin finds it there.
configure_file(${PROJECT_SOURCE_DIR}/make/dosgen.mk ${PROJECT_BINARY_DIR}/share/dosgen/dosgen.mk
  COPYONLY)

set(example_source ${PROJECT_SOURCE_DIR}/example)
set(example_dir ${PROJECT_BINARY_DIR}/example/run)
add_custom_target(example
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${example_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${example_source} ${example_dir}
  COMMAND ${DOSGEN_MAKE} --no-print-directory -C ${example_dir} clean
  COMMAND ${DOSGEN_MAKE} --no-print-directory -C ${example_dir}
          KIT=${CMAKE_RUNTIME_OUTPUT_DIRECTORY} CC=${CMAKE_C_COMPILER}
  COMMAND ${example_dir}/show
  USES_TERMINAL
  VERBATIM)
add_dependencies(example ${DOSGEN_PROGRAMS})
