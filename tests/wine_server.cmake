# The wine server of a wine prefix, kept up for a whole run of tests. Started by a wine program,
# the server ends on its own as soon as the last program of the moment has ended, shutting down
# the prefix's own processes and saving its registry as it goes: a program started meanwhile
# (the next test, the next test program's listing) fails now and then. One server started before
# the first program and stopped after the last leaves no such moment.
#
#   cmake -DWINE=<wine> -DWINESERVER=<wineserver> -DWINE_PREFIX=<prefix> -DWINE_SERVER=start|stop
#         -P wine_server.cmake
#
# or include()d with those variables set. start ends any server of the prefix there is (one
# still ending, or one a run before left up), waits until it has gone, and starts one that stays
# up for WINE_SERVER_PERSIST seconds without a program (300 by default: never within a run, and
# yet a run cut short leaves nothing up for good), then the prefix's own processes (services,
# devices, the desktop), which the first program of a server starts; stop ends them all and
# waits until they have gone.
function(dosgen_wine_server action)
  if(NOT WINE_SERVER_PERSIST)
    set(WINE_SERVER_PERSIST 300)
  endif()
  if(action STREQUAL "stop" AND NOT IS_DIRECTORY "${WINE_PREFIX}")
    return() # never set up
  endif()
  set(ENV{WINEPREFIX} "${WINE_PREFIX}")
  set(ENV{WINEDEBUG} "-all")
  set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=") # no offer to install the .NET and HTML engines

  # Ends the prefix's server (saving its registry) and its programs; nothing when none is up.
  # -w waits until it has gone.
  execute_process(COMMAND "${WINESERVER}" -k RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET TIMEOUT 60)
  execute_process(COMMAND "${WINESERVER}" -w RESULT_VARIABLE result TIMEOUT 60)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the wine server of ${WINE_PREFIX} did not end: ${result}")
  endif()

  if(action STREQUAL "start")
    # The server goes on in the background once it takes programs, with the standard streams
    # it was given: a file, where a pipe would be waited on until the server ends.
    set(log "${WINE_PREFIX}/wineserver.log")
    execute_process(COMMAND "${WINESERVER}" -p${WINE_SERVER_PERSIST} RESULT_VARIABLE result
      OUTPUT_FILE "${log}" ERROR_FILE "${log}" TIMEOUT 60)
    if(result EQUAL 0)
      # The prefix's processes keep the standard streams of the program that started them: the
      # log too, not the pipe of a test program's listing, which would then never end.
      execute_process(COMMAND "${WINE}" cmd /c exit RESULT_VARIABLE result
        OUTPUT_FILE "${log}" ERROR_FILE "${log}" TIMEOUT 120)
    endif()
    if(NOT result EQUAL 0)
      file(READ "${log}" why)
      message(FATAL_ERROR "the wine server of ${WINE_PREFIX} did not start: ${result}\n${why}")
    endif()
  elseif(NOT action STREQUAL "stop")
    message(FATAL_ERROR "WINE_SERVER is \"${action}\", not start or stop")
  endif()
endfunction()

dosgen_wine_server("${WINE_SERVER}")
