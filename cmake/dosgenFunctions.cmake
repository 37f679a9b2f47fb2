# The functions that run the kit's programs in a build: dosgen_bitmaps, dosgen_table and
# dosgen_version. They need the imported or built executables dosgen::<program>, which the
# package's configuration file (or the kit's own CMakeLists.txt) defines first.
include_guard(GLOBAL)

# The bitmap name pixsrc derives from the file name it is given: the text after the last '/'
# or '\', cut at its first '.', with A-Z lower-cased and no other byte changed.
function(_dosgen_bitmap_name out path)
  string(REGEX REPLACE "^.*[/\\\\]" "" name "${path}")
  string(FIND "${name}" "." dot)
  if(dot GREATER_EQUAL 0)
    string(SUBSTRING "${name}" 0 ${dot} name)
  endif()
  foreach(letter A B C D E F G H I J K L M N O P Q R S T U V W X Y Z)
    string(TOLOWER ${letter} lower)
    string(REPLACE ${letter} ${lower} name "${name}")
  endforeach()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# dosgen_bitmaps(<var> <drawing>... [WORDS] [SHARED])
#
# For each drawing (a path relative to the current source directory, or absolute), a custom
# command that runs pixsrc on it (-i for WORDS, -s for SHARED) and writes
# ${CMAKE_CURRENT_BINARY_DIR}/bitmap/<name>.c. The list of the files written goes into <var>.
function(dosgen_bitmaps var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WORDS;SHARED" "" "")
  set(options "")
  if(arg_WORDS)
    list(APPEND options -i)
  endif()
  if(arg_SHARED)
    list(APPEND options -s)
  endif()
  set(outputs "")
  foreach(drawing IN LISTS arg_UNPARSED_ARGUMENTS)
    if(NOT IS_ABSOLUTE "${drawing}")
      set(drawing "${CMAKE_CURRENT_SOURCE_DIR}/${drawing}")
    endif()
    _dosgen_bitmap_name(name "${drawing}")
    if(name STREQUAL "")
      message(FATAL_ERROR "dosgen_bitmaps: ${drawing} gives no bitmap name")
    endif()
    set(output "${CMAKE_CURRENT_BINARY_DIR}/bitmap/${name}.c")
    # Two drawings of one name would write the same file.
    get_property(taken DIRECTORY PROPERTY _dosgen_bitmap_${name})
    if(taken)
      message(FATAL_ERROR
        "dosgen_bitmaps: ${drawing} and ${taken} both give the bitmap ${name} (${output})")
    endif()
    set_property(DIRECTORY PROPERTY _dosgen_bitmap_${name} "${drawing}")
    string(JOIN " " comment pixsrc ${options} "${drawing}")
    add_custom_command(OUTPUT "${output}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory bitmap
      COMMAND dosgen::pixsrc ${options} "${drawing}"
      DEPENDS "${drawing}" dosgen::pixsrc
      WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
      COMMENT "${comment}"
      VERBATIM)
    list(APPEND outputs "${output}")
  endforeach()
  set(${var} "${outputs}" PARENT_SCOPE)
endfunction()

# dosgen_table(<var> keytab|slopetab|barbtab)
#
# A custom command that writes ${CMAKE_CURRENT_BINARY_DIR}/keytab.c, slopetab.c or ahdtbl.c
# with the program; the path goes into <var>. A second call for the same table in the same
# directory gives the same file.
function(dosgen_table var program)
  if(program STREQUAL "keytab" OR program STREQUAL "slopetab")
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${program}.c")
    set(command dosgen::${program} > "${output}")
  elseif(program STREQUAL "barbtab")
    set(output "${CMAKE_CURRENT_BINARY_DIR}/ahdtbl.c")
    set(command dosgen::barbtab)
  else()
    message(FATAL_ERROR "dosgen_table: no table \"${program}\" (keytab, slopetab or barbtab)")
  endif()
  get_property(done DIRECTORY PROPERTY _dosgen_table_${program})
  if(NOT done)
    add_custom_command(OUTPUT "${output}"
      COMMAND ${command}
      DEPENDS dosgen::${program}
      WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
      COMMENT "${program}"
      VERBATIM)
    set_property(DIRECTORY PROPERTY _dosgen_table_${program} TRUE)
  endif()
  set(${var} "${output}" PARENT_SCOPE)
endfunction()

# dosgen_version(<var> <major> <minor> [DEPENDS <file>...])
#
# A custom command that runs stampgen and writes ${CMAKE_CURRENT_BINARY_DIR}/version.c, stamped
# anew whenever one of the DEPENDS (or stampgen) changes; the path goes into <var>. stampgen
# takes SOURCE_DATE_EPOCH from the build's environment for a reproducible stamp.
function(dosgen_version var major minor)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "DEPENDS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "dosgen_version: unexpected arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(output "${CMAKE_CURRENT_BINARY_DIR}/version.c")
  add_custom_command(OUTPUT "${output}"
    COMMAND dosgen::stampgen "${major}" "${minor}"
    DEPENDS dosgen::stampgen ${arg_DEPENDS}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    COMMENT "stampgen ${major} ${minor}"
    VERBATIM)
  set(${var} "${output}" PARENT_SCOPE)
endfunction()
