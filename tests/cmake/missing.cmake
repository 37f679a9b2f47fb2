# What configure says where a prerequisite is missing: term.h or the terminfo library, png.h or
# libpng (each shadowed by a folder in front of the compiler's or the linker's search that holds
# a broken one) stops it, naming the package; GoogleTest missing leaves the tests out with a
# warning, and stops it where the tests are asked for.
#   cmake -DSOURCE=<kit> -DWORK=<dir> -DCXX=<C++ compiler> -DC=<C compiler> -DGENERATOR=<gen> -P this
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/include/term.h "#error a term.h that does not compile\n")
file(WRITE ${WORK}/lib/libtinfo.so "not a library\n")
file(WRITE ${WORK}/lib/libtinfo.a "not an archive\n")
file(WRITE ${WORK}/png/include/png.h "#error a png.h that does not compile\n")
file(WRITE ${WORK}/png/lib/libpng.so "not a library\n")
file(WRITE ${WORK}/png/lib/libpng.a "not an archive\n")
set(no_gtest "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON!-DDOSGEN_GTEST_SOURCE_DIR=${WORK}/none")

# name|status (0 or 1)|what the output says|the configuration's arguments, split by !
set(cases
  "header|1|keyprobe needs the terminfo header term.h, which the compiler does not find: install libncurses-dev|-DCMAKE_CXX_FLAGS=-I${WORK}/include"
  "library|1|keyprobe needs the terminfo library (-ltinfo), which does not link: install libncurses-dev|-DCMAKE_EXE_LINKER_FLAGS=-L${WORK}/lib"
  "png-header|1|pixview and pixdraw need the PNG header png.h, which the compiler does not find: install libpng-dev|-DCMAKE_CXX_FLAGS=-I${WORK}/png/include"
  "png-library|1|pixview and pixdraw need the PNG library (-lpng -lz), which does not link: install libpng-dev|-DCMAKE_EXE_LINKER_FLAGS=-L${WORK}/png/lib"
  "no-gtest|0|The kit is built without its tests|${no_gtest}"
  "no-gtest-asked|1|install the source (Debian: apt-get install googletest|${no_gtest}!-DDOSGEN_BUILD_TESTS=ON")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" c "${c}")
  list(POP_FRONT c name status says)
  string(REPLACE "!" ";" c "${c}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/${name} -G ${GENERATOR}
      -DCMAKE_C_COMPILER=${C} -DCMAKE_CXX_COMPILER=${CXX} -DDOSGEN_STATIC_RUNTIME=OFF ${c}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " flat "${out}${err}")
  string(FIND "${flat}" "${says}" at)
  if(NOT (result EQUAL 0) EQUAL (status EQUAL 0) OR at LESS 0)
    message(FATAL_ERROR "${name}: status ${result} (wanted ${status}), and the output does not say "
      "\"${says}\":\n${out}${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
