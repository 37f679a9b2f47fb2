# The functions that run the kit's programs in a build: dosgen_bitmaps, dosgen_table and
# dosgen_version. They need the imported or built executables dosgen::<program>, which the
# package's configuration file (or the kit's own CMakeLists.txt) defines first.
#
# Each has two forms. The first hands the paths of the generated files to a variable, and the
# caller adds them to its target. The second, with TARGET, adds them itself: the files that the
# target's sources include (bitmaps and tables) as header-only sources, with their folder on its
# include path, and version.c as a source to compile. OUTPUT_DIRECTORY then says where the files
# are written (relative to the current binary directory; by default that directory itself).
#
# Every file written is recorded for the whole build: two calls that would write the same file
# stop the configuration with a message that names both. The one exception is the same command
# asked for again in the same directory (the same table, or the same drawing in the same form),
# which is one file, made once, for every target that asks for it.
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

# The target that a TARGET form adds to, in <out>: it must be one of this directory's own (a
# custom command's output reaches only the targets of the directory that adds the command), and
# an alias stands for the target it names.
function(_dosgen_target out function target)
  if(target STREQUAL "")
    message(FATAL_ERROR "${function}: TARGET needs the name of a target")
  endif()
  if(NOT TARGET "${target}")
    message(FATAL_ERROR "${function}: there is no target \"${target}\" "
      "(add_executable or add_library comes before ${function})")
  endif()
  get_target_property(aliased "${target}" ALIASED_TARGET)
  if(aliased)
    set(target "${aliased}")
  endif()
  get_target_property(imported "${target}" IMPORTED)
  if(imported)
    message(FATAL_ERROR "${function}: ${target} is an imported target; "
      "generated files go to a target built here")
  endif()
  get_target_property(dir "${target}" SOURCE_DIR)
  if(NOT dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    message(FATAL_ERROR "${function}: ${target} is defined in ${dir}; call ${function} there, "
      "where the target is defined")
  endif()
  set(${out} "${target}" PARENT_SCOPE)
endfunction()

# The folder the generated files go into: OUTPUT_DIRECTORY made absolute, or the current binary
# directory. It is made now, for the commands that run in it.
function(_dosgen_output_dir out dir)
  if(dir STREQUAL "")
    set(dir "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE)
  string(REGEX REPLACE "(.)/$" "\\1" dir "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# Records that <output> is written by <what> (the command, and the call that asked for it).
# <recipe> identifies the command: a file recorded already for the same recipe in the same
# directory is the same file, and <made> is set to TRUE, so that the caller adds no second
# command for it. Any other earlier writer of the file stops the configuration. An empty
# recipe is never the same as another.
function(_dosgen_claim made function output what recipe)
  get_property(claimed GLOBAL PROPERTY "_dosgen_writer ${output}" SET)
  if(NOT claimed)
    set_property(GLOBAL PROPERTY "_dosgen_writer ${output}" "${what}")
    set_property(GLOBAL PROPERTY "_dosgen_recipe ${output}" "${recipe}")
    set_property(GLOBAL PROPERTY "_dosgen_dir ${output}" "${CMAKE_CURRENT_BINARY_DIR}")
    set(${made} FALSE PARENT_SCOPE)
    return()
  endif()
  get_property(writer GLOBAL PROPERTY "_dosgen_writer ${output}")
  get_property(earlier GLOBAL PROPERTY "_dosgen_recipe ${output}")
  get_property(dir GLOBAL PROPERTY "_dosgen_dir ${output}")
  if(NOT recipe STREQUAL "" AND recipe STREQUAL earlier AND dir STREQUAL CMAKE_CURRENT_BINARY_DIR)
    set(${made} TRUE PARENT_SCOPE)
    return()
  endif()
  message(FATAL_ERROR "${function}: two calls would write ${output}:\n"
    "  ${writer}\n"
    "  ${what}\n"
    "Give one of them an OUTPUT_DIRECTORY of its own (the TARGET form).")
endfunction()

# The call as it was written, and where: "dosgen_table(TARGET app keytab) in .../CMakeLists.txt".
function(_dosgen_call out function)
  list(JOIN ARGN " " text)
  set(${out} "${function}(${text}) in ${CMAKE_CURRENT_LIST_FILE}" PARENT_SCOPE)
endfunction()

# Adds files that a target's sources include to that target: header-only sources, which have
# the target's build make them first, and their folder on its include path. The files are also
# recorded on the target (DOSGEN_GENERATED) for the version.c of the same target.
function(_dosgen_add_included target dir files)
  target_sources(${target} PRIVATE ${files})
  set_source_files_properties(${files} PROPERTIES HEADER_FILE_ONLY ON)
  target_include_directories(${target} PRIVATE "${dir}")
  set_property(TARGET ${target} APPEND PROPERTY DOSGEN_GENERATED ${files})
endfunction()

# dosgen_bitmaps(<var> <drawing>... [WORDS] [SHARED])
# dosgen_bitmaps(TARGET <target> [OUTPUT_DIRECTORY <dir>] [OUTPUT_VARIABLE <var>]
#                DRAWINGS <drawing>... [WORDS] [SHARED])
#
# For each drawing (a path relative to the current source directory, or absolute), a custom
# command that runs pixsrc on it (-i for WORDS, -s for SHARED) in the output folder, where it
# writes bitmap/<name>.c. The list of the files written goes into <var>; with TARGET they are
# added to the target, the output folder on its include path (#include "bitmap/<name>.c").
function(dosgen_bitmaps)
  _dosgen_call(call dosgen_bitmaps ${ARGV})
  if(ARGC EQUAL 0)
    message(FATAL_ERROR "dosgen_bitmaps: no arguments")
  endif()
  set(target "")
  if(ARGV0 STREQUAL "TARGET")
    cmake_parse_arguments(PARSE_ARGV 0 arg "WORDS;SHARED"
      "TARGET;OUTPUT_DIRECTORY;OUTPUT_VARIABLE" "DRAWINGS")
    if(arg_UNPARSED_ARGUMENTS)
      message(FATAL_ERROR "dosgen_bitmaps: unexpected arguments ${arg_UNPARSED_ARGUMENTS} "
        "(the drawings follow DRAWINGS)")
    endif()
    _dosgen_target(target dosgen_bitmaps "${arg_TARGET}")
    set(drawings ${arg_DRAWINGS})
    set(var "${arg_OUTPUT_VARIABLE}")
  else()
    cmake_parse_arguments(PARSE_ARGV 1 arg "WORDS;SHARED" "" "")
    set(drawings ${arg_UNPARSED_ARGUMENTS})
    set(var "${ARGV0}")
  endif()
  _dosgen_output_dir(dir "${arg_OUTPUT_DIRECTORY}")
  set(options "")
  if(arg_WORDS)
    list(APPEND options -i)
  endif()
  if(arg_SHARED)
    list(APPEND options -s)
  endif()
  set(outputs "")
  foreach(drawing IN LISTS drawings)
    if(NOT IS_ABSOLUTE "${drawing}")
      set(drawing "${CMAKE_CURRENT_SOURCE_DIR}/${drawing}")
    endif()
    _dosgen_bitmap_name(name "${drawing}")
    if(name STREQUAL "")
      message(FATAL_ERROR "dosgen_bitmaps: ${drawing} gives no bitmap name")
    endif()
    set(output "${dir}/bitmap/${name}.c")
    string(JOIN " " comment pixsrc ${options} "${drawing}")
    _dosgen_claim(made dosgen_bitmaps "${output}" "${comment}, by ${call}" "${comment}")
    if(NOT made)
      add_custom_command(OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory bitmap
        COMMAND dosgen::pixsrc ${options} "${drawing}"
        DEPENDS "${drawing}" dosgen::pixsrc
        WORKING_DIRECTORY "${dir}"
        COMMENT "${comment}"
        VERBATIM)
    endif()
    list(APPEND outputs "${output}")
  endforeach()
  if(NOT target STREQUAL "" AND outputs)
    _dosgen_add_included(${target} "${dir}" "${outputs}")
  endif()
  if(NOT var STREQUAL "")
    set(${var} "${outputs}" PARENT_SCOPE)
  endif()
endfunction()

# dosgen_table(<var> keytab|slopetab|barbtab)
# dosgen_table(TARGET <target> [OUTPUT_DIRECTORY <dir>] [OUTPUT_VARIABLE <var>]
#              keytab|slopetab|barbtab...)
#
# A custom command for each table that writes keytab.c, slopetab.c or ahdtbl.c into the output
# folder with its program; the paths go into <var>, and with TARGET they are added to the target,
# the output folder on its include path.
function(dosgen_table)
  _dosgen_call(call dosgen_table ${ARGV})
  set(target "")
  if(ARGC GREATER 0 AND ARGV0 STREQUAL "TARGET")
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;OUTPUT_DIRECTORY;OUTPUT_VARIABLE" "")
    _dosgen_target(target dosgen_table "${arg_TARGET}")
    set(programs ${arg_UNPARSED_ARGUMENTS})
    set(var "${arg_OUTPUT_VARIABLE}")
  elseif(ARGC EQUAL 2)
    set(var "${ARGV0}")
    set(programs "${ARGV1}")
  else()
    message(FATAL_ERROR "dosgen_table: give a variable and one table, or TARGET and the tables")
  endif()
  if(NOT programs)
    message(FATAL_ERROR "dosgen_table: which table? (keytab, slopetab or barbtab)")
  endif()
  _dosgen_output_dir(dir "${arg_OUTPUT_DIRECTORY}")
  set(outputs "")
  foreach(program IN LISTS programs)
    if(program STREQUAL "keytab" OR program STREQUAL "slopetab")
      set(output "${dir}/${program}.c")
      set(command dosgen::${program} > "${output}")
    elseif(program STREQUAL "barbtab")
      set(output "${dir}/ahdtbl.c")
      set(command dosgen::barbtab)
    else()
      message(FATAL_ERROR "dosgen_table: no table \"${program}\" (keytab, slopetab or barbtab)")
    endif()
    _dosgen_claim(made dosgen_table "${output}" "${program}, by ${call}" "${program}")
    if(NOT made)
      add_custom_command(OUTPUT "${output}"
        COMMAND ${command}
        DEPENDS dosgen::${program}
        WORKING_DIRECTORY "${dir}"
        COMMENT "${program}"
        VERBATIM)
    endif()
    list(APPEND outputs "${output}")
  endforeach()
  if(NOT target STREQUAL "")
    _dosgen_add_included(${target} "${dir}" "${outputs}")
  endif()
  if(NOT var STREQUAL "")
    set(${var} "${outputs}" PARENT_SCOPE)
  endif()
endfunction()

# dosgen_version(<var> <major> <minor> [DEPENDS <file>...])
# dosgen_version(TARGET <target> [OUTPUT_DIRECTORY <dir>] [OUTPUT_VARIABLE <var>]
#                <major> <minor> [DEPENDS <file>...])
#
# A custom command that runs stampgen in the output folder, where it writes version.c, stamped
# anew whenever one of the DEPENDS (or stampgen) changes; the path goes into <var>. With TARGET,
# version.c is compiled into the target, and it is also stamped anew when a file that the other
# two functions added to the same target changes, whichever call came first. stampgen takes
# SOURCE_DATE_EPOCH from the build's environment for a reproducible stamp.
function(dosgen_version)
  _dosgen_call(call dosgen_version ${ARGV})
  set(target "")
  if(ARGC GREATER 0 AND ARGV0 STREQUAL "TARGET")
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;OUTPUT_DIRECTORY;OUTPUT_VARIABLE" "DEPENDS")
    _dosgen_target(target dosgen_version "${arg_TARGET}")
    set(numbers ${arg_UNPARSED_ARGUMENTS})
    set(var "${arg_OUTPUT_VARIABLE}")
  else()
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS")
    set(numbers ${arg_UNPARSED_ARGUMENTS})
    set(var "${ARGV0}")
  endif()
  list(LENGTH numbers count)
  if(NOT count EQUAL 2)
    message(FATAL_ERROR "dosgen_version: needs the major and the minor version, "
      "got \"${numbers}\"")
  endif()
  list(GET numbers 0 major)
  list(GET numbers 1 minor)
  _dosgen_output_dir(dir "${arg_OUTPUT_DIRECTORY}")
  set(output "${dir}/version.c")
  # Every call stamps a version of its own: never shared.
  _dosgen_claim(made dosgen_version "${output}" "stampgen ${major} ${minor}, by ${call}" "")
  set(generated "")
  if(NOT target STREQUAL "")
    set(generated "$<TARGET_PROPERTY:${target},DOSGEN_GENERATED>")
  endif()
  add_custom_command(OUTPUT "${output}"
    COMMAND dosgen::stampgen "${major}" "${minor}"
    DEPENDS dosgen::stampgen ${arg_DEPENDS} ${generated}
    WORKING_DIRECTORY "${dir}"
    COMMENT "stampgen ${major} ${minor}"
    VERBATIM)
  if(NOT target STREQUAL "")
    target_sources(${target} PRIVATE "${output}")
  endif()
  if(NOT var STREQUAL "")
    set(${var} "${output}" PARENT_SCOPE)
  endif()
endfunction()
