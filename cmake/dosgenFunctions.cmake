# The functions that run the kit's programs in a build: dosgen_bitmaps, dosgen_table and
# dosgen_version. They need the imported or built executables dosgen::<program>, which the
# package's configuration file (or the kit's own CMakeLists.txt) defines first.
#
# Each has two forms. The first hands the paths of the generated files to a variable, and the
# caller adds them to its target. The second, with TARGET, adds them itself: the files that the
# target's sources include (bitmaps and tables) as header-only sources, with their folder on its
# include path, and version.c as a source to compile. Where the compiler names no headers it
# reads (bcc), every source of the target, those added after the call too, then depends on the
# files it includes, so that a changed drawing or table compiles them again. OUTPUT_DIRECTORY
# then says where the files are written (relative to the current binary directory; by default
# that directory itself).
#
# Every file written is recorded for the whole build: two calls that would write the same file
# stop the configuration with a message that names both. The one exception is the same command
# asked for again in the same directory (the same table, or the same drawing in the same form),
# which is one file, made once, for every target that asks for it. A file that an earlier
# configuration had written and no call writes any more is removed, so that a build that still
# includes it fails as a fresh one does.
#
# What a call cannot mean stops the configuration with a message that names the call: a word
# that looks like a keyword and is none (WORD for WORDS), a drawing that is neither a file nor
# made by a rule of the project, a drawing whose bitmap name is no C name. Rules and sources
# written after a call count, since the checks that need them run at the end of the directory.
include_guard(GLOBAL)

# The keywords of each function, for its first form (dosgen_<function>(<var> ...)); the TARGET
# form takes TARGET, OUTPUT_DIRECTORY and OUTPUT_VARIABLE besides, and dosgen_bitmaps's DRAWINGS.
macro(_dosgen_keywords function target_form)
  set(_dosgen_options "")
  set(_dosgen_values "")
  set(_dosgen_lists "")
  if("${function}" STREQUAL "dosgen_bitmaps")
    set(_dosgen_options WORDS SHARED CHECK)
  elseif("${function}" STREQUAL "dosgen_version")
    set(_dosgen_lists DEPENDS)
  endif()
  if(${target_form})
    list(APPEND _dosgen_values TARGET OUTPUT_DIRECTORY OUTPUT_VARIABLE)
    if("${function}" STREQUAL "dosgen_bitmaps")
      list(APPEND _dosgen_lists DRAWINGS)
    endif()
  endif()
endmacro()

# Parses the arguments of the function that calls it (its first argument TARGET for the TARGET
# form, else the variable) into arg_<keyword> and arg_UNPARSED_ARGUMENTS, and sets target_form.
# A word of capitals, digits and '_' alone, at least one capital among them, where a file or a
# number goes (no dot or slash, so ARROW.SBM stays a drawing) and that is neither a keyword nor
# an existing file, stops the configuration as an unknown keyword.
macro(_dosgen_parse function)
  set(target_form FALSE)
  set(_dosgen_start 1)
  if(ARGC GREATER 0 AND ARGV0 STREQUAL "TARGET")
    set(target_form TRUE)
    set(_dosgen_start 0)
  endif()
  _dosgen_keywords(${function} target_form)
  cmake_parse_arguments(PARSE_ARGV ${_dosgen_start} arg "${_dosgen_options}" "${_dosgen_values}"
    "${_dosgen_lists}")
  foreach(_dosgen_word IN LISTS arg_UNPARSED_ARGUMENTS arg_DRAWINGS arg_DEPENDS)
    if(_dosgen_word MATCHES "^[A-Z0-9_]*[A-Z][A-Z0-9_]*$"
       AND NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${_dosgen_word}")
      set(_dosgen_all ${_dosgen_options} ${_dosgen_values} ${_dosgen_lists})
      list(JOIN _dosgen_all ", " _dosgen_all)
      message(FATAL_ERROR "${function}: unknown keyword ${_dosgen_word}; "
        "${function} takes ${_dosgen_all}\n  in ${call}")
    endif()
  endforeach()
endmacro()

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
    set_property(GLOBAL APPEND PROPERTY _dosgen_outputs "${output}")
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
# recorded on the target (DOSGEN_GENERATED) for the version.c of the same target, and for the
# sources' dependencies at the end of the directory.
function(_dosgen_add_included target dir files)
  target_sources(${target} PRIVATE ${files})
  set_source_files_properties(${files} PROPERTIES HEADER_FILE_ONLY ON)
  target_include_directories(${target} PRIVATE "${dir}")
  set_property(TARGET ${target} APPEND PROPERTY DOSGEN_GENERATED ${files})
  set_property(DIRECTORY APPEND PROPERTY _dosgen_targets ${target})
  _dosgen_at_directory_end()
endfunction()

# Has _dosgen_directory_end run at the end of the current directory, once.
function(_dosgen_at_directory_end)
  get_property(scheduled DIRECTORY PROPERTY _dosgen_scheduled)
  if(NOT scheduled)
    set_property(DIRECTORY PROPERTY _dosgen_scheduled TRUE)
    cmake_language(DEFER CALL _dosgen_directory_end)
  endif()
endfunction()

# Whether the compiler of source names the headers it reads to the build (a dependency file, or
# MSVC's /showIncludes), so that the build knows what the source includes; true for a source of
# no language of the project. bcc names none.
function(_dosgen_names_headers out source)
  get_source_file_property(language "${source}" LANGUAGE)
  if(NOT language)
    set(language "")
    cmake_path(GET source EXTENSION LAST_ONLY extension)
    string(REGEX REPLACE "^\\." "" extension "${extension}")
    get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
    foreach(candidate IN LISTS languages)
      list(FIND CMAKE_${candidate}_SOURCE_FILE_EXTENSIONS "${extension}" at)
      if(at GREATER_EQUAL 0)
        set(language ${candidate})
        break()
      endif()
    endforeach()
  endif()
  if(language STREQUAL "" OR CMAKE_DEPFILE_FLAGS_${language})
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The end of a directory, where every rule and source of it is known. Each drawing that a call
# named is a file or made by a rule. Where a compiler names no headers it reads (bcc), each
# source of a target that the TARGET forms added files to depends on all of those files, so that
# a changed bitmap or table recompiles what may include it; where it names them, the build
# recompiles only what does include it.
function(_dosgen_directory_end)
  get_property(drawings DIRECTORY PROPERTY _dosgen_drawings)
  foreach(drawing IN LISTS drawings)
    get_source_file_property(generated "${drawing}" GENERATED)
    if(NOT EXISTS "${drawing}" AND NOT generated)
      get_property(call DIRECTORY PROPERTY "_dosgen_call ${drawing}")
      cmake_path(GET drawing FILENAME file)
      string(TOUPPER "${file}" word)
      set(yes TRUE)
      _dosgen_keywords(dosgen_bitmaps yes)
      list(FIND _dosgen_options "${word}" keyword)
      set(hint "")
      if(keyword GREATER_EQUAL 0)
        set(hint " (${word}, the keyword, is written in capitals)")
      endif()
      message(FATAL_ERROR "dosgen_bitmaps: no drawing ${drawing}: it is no file, and no rule "
        "of the project makes it${hint}\n  in ${call}")
    endif()
  endforeach()
  get_property(targets DIRECTORY PROPERTY _dosgen_targets)
  list(REMOVE_DUPLICATES targets)
  foreach(target IN LISTS targets)
    get_target_property(included ${target} DOSGEN_GENERATED)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\$<")
        continue() # a generator expression: known only when the build is generated
      endif()
      get_source_file_property(header_only "${source}" HEADER_FILE_ONLY)
      _dosgen_names_headers(names_headers "${source}")
      if(NOT header_only AND NOT names_headers)
        set_property(SOURCE "${source}" APPEND PROPERTY OBJECT_DEPENDS ${included})
      endif()
    endforeach()
  endforeach()
endfunction()

# The end of the whole configuration: a file that an earlier configuration's calls wrote and
# no call writes now is removed, so that a build that still includes it fails as a fresh one
# does (files of the calls alone, which the cache keeps the list of, never another).
function(_dosgen_remove_dropped)
  get_property(written GLOBAL PROPERTY _dosgen_outputs)
  foreach(file IN LISTS _DOSGEN_WRITTEN)
    list(FIND written "${file}" at)
    if(at LESS 0 AND EXISTS "${file}")
      file(REMOVE "${file}")
    endif()
  endforeach()
  set(_DOSGEN_WRITTEN "${written}" CACHE INTERNAL "The files that the calls of the dosgen functions write")
endfunction()
if(NOT CMAKE_SCRIPT_MODE_FILE)
  cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _dosgen_remove_dropped)
endif()

# dosgen_bitmaps(<var> <drawing>... [WORDS] [SHARED] [CHECK])
# dosgen_bitmaps(TARGET <target> [OUTPUT_DIRECTORY <dir>] [OUTPUT_VARIABLE <var>]
#                DRAWINGS <drawing>... [WORDS] [SHARED] [CHECK])
#
# For each drawing (a path relative to the current source directory, or absolute), a custom
# command that runs pixsrc on it (-i for WORDS, -s for SHARED) in the output folder, where it
# writes bitmap/<name>.c; with CHECK, pixview --check first, whose finding fails the step. The
# list of the files written goes into <var>; with TARGET they are added to the target, the
# output folder on its include path (#include "bitmap/<name>.c").
function(dosgen_bitmaps)
  _dosgen_call(call dosgen_bitmaps ${ARGV})
  if(ARGC EQUAL 0)
    message(FATAL_ERROR "dosgen_bitmaps: no arguments")
  endif()
  _dosgen_parse(dosgen_bitmaps)
  set(target "")
  if(target_form)
    if(arg_UNPARSED_ARGUMENTS)
      message(FATAL_ERROR "dosgen_bitmaps: unexpected arguments ${arg_UNPARSED_ARGUMENTS} "
        "(the drawings follow DRAWINGS)")
    endif()
    _dosgen_target(target dosgen_bitmaps "${arg_TARGET}")
    set(drawings ${arg_DRAWINGS})
    set(var "${arg_OUTPUT_VARIABLE}")
  else()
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
    if(NOT name MATCHES "^[a-z_][a-z0-9_]*$")
      message(FATAL_ERROR "dosgen_bitmaps: ${drawing} gives the bitmap name \"${name}\", "
        "which is no C name (ASCII letters, digits and _, not a digit first): rename the "
        "drawing\n  in ${call}")
    endif()
    # Whether it is there, or made by a rule, is known at the end of the directory.
    get_property(named DIRECTORY PROPERTY "_dosgen_call ${drawing}" SET)
    if(NOT named)
      set_property(DIRECTORY PROPERTY "_dosgen_call ${drawing}" "${call}")
      set_property(DIRECTORY APPEND PROPERTY _dosgen_drawings "${drawing}")
      _dosgen_at_directory_end()
    endif()
    set(output "${dir}/bitmap/${name}.c")
    string(JOIN " " comment pixsrc ${options} "${drawing}")
    set(check "")
    set(depends "${drawing}" dosgen::pixsrc)
    if(arg_CHECK)
      set(check COMMAND dosgen::pixview --check "${drawing}")
      list(APPEND depends dosgen::pixview)
      set(comment "pixview --check ${drawing}, ${comment}")
    endif()
    _dosgen_claim(made dosgen_bitmaps "${output}" "${comment}, by ${call}" "${comment}")
    if(NOT made)
      add_custom_command(OUTPUT "${output}"
        ${check}
        COMMAND "${CMAKE_COMMAND}" -E make_directory bitmap
        COMMAND dosgen::pixsrc ${options} "${drawing}"
        DEPENDS ${depends}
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
  _dosgen_parse(dosgen_table)
  set(target "")
  if(target_form)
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
  _dosgen_parse(dosgen_version)
  set(target "")
  set(numbers ${arg_UNPARSED_ARGUMENTS})
  if(target_form)
    _dosgen_target(target dosgen_version "${arg_TARGET}")
    set(var "${arg_OUTPUT_VARIABLE}")
  else()
    set(var "${ARGV0}")
  endif()
  list(LENGTH numbers count)
  if(NOT count EQUAL 2)
    list(JOIN numbers " " numbers)
    message(FATAL_ERROR "dosgen_version: needs the major and the minor version, "
      "got \"${numbers}\"\n  in ${call}")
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
