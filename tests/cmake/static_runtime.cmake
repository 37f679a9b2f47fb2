# The configuration's static link check, on a machine where a static link fails: a folder put in
# front of the linker's search holds terminfo as a shared library (the real one) and as a static
# archive that cannot be linked, so a shared link works and a static one does not.
#   cmake -DSOURCE=<kit> -DWORK=<dir> -DCXX=<C++ compiler> -DC=<C compiler> -DGENERATOR=<gen> -P this
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/lib)
execute_process(COMMAND ${CXX} -print-file-name=libtinfo.so OUTPUT_VARIABLE tinfo OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${tinfo}" OR NOT EXISTS "${tinfo}")
  message(FATAL_ERROR "no libtinfo.so found by ${CXX}")
endif()
file(CREATE_LINK ${tinfo} ${WORK}/lib/libtinfo.so SYMBOLIC)
file(WRITE ${WORK}/lib/libtinfo.a "not an archive\n")

function(configure name result_var output_var)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/${name} -G ${GENERATOR}
      -DCMAKE_C_COMPILER=${C} -DCMAKE_CXX_COMPILER=${CXX} -DBUILD_TESTING=OFF
      -DCMAKE_EXE_LINKER_FLAGS=-L${WORK}/lib ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

# By default: the programs are linked shared, and the configuration says why.
configure(default result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the default configuration failed:\n${output}")
endif()
string(REGEX REPLACE "[ \n]+" " " flat "${output}")
if(NOT flat MATCHES "Programs linked with shared run-time libraries: this machine lacks the static archives")
  message(FATAL_ERROR "the default configuration does not say the programs are linked shared:\n${output}")
endif()
file(STRINGS ${WORK}/default/CMakeCache.txt static REGEX "^DOSGEN_STATIC_RUNTIME:")
if(NOT static STREQUAL "DOSGEN_STATIC_RUNTIME:BOOL=OFF")
  message(FATAL_ERROR "the default configuration left ${static}")
endif()

# Asked for: the configuration stops with the reason, before any link.
configure(asked result output -DDOSGEN_STATIC_RUNTIME=ON)
string(REGEX REPLACE "[ \n]+" " " flat "${output}")
if(result EQUAL 0 OR NOT flat MATCHES "DOSGEN_STATIC_RUNTIME is on, but a static link fails")
  message(FATAL_ERROR "-DDOSGEN_STATIC_RUNTIME=ON did not stop the configuration (status ${result}):\n${output}")
endif()
file(REMOVE_RECURSE ${WORK})
