# Sets up the wine prefix for the tests of keyprobe.exe on wine's console, when there is a
# keyprobe.exe to test (the tests skip themselves otherwise), and starts the wine server that
# stays up for them (wine_server.cmake).
#   cmake -DWINE=... -DWINESERVER=... -DWINE_PREFIX=... -DEXE=... -P wine_prefix.cmake
if(NOT EXISTS "${EXE}")
  message(STATUS "no ${EXE}: nothing to set up")
  return()
endif()
set(ENV{WINEPREFIX} "${WINE_PREFIX}")
set(ENV{WINEDEBUG} "-all")
execute_process(COMMAND "${WINE}" wineboot -u RESULT_VARIABLE result TIMEOUT 300)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wineboot -u in ${WINE_PREFIX}: ${result}")
endif()
set(WINE_SERVER start)
include(${CMAKE_CURRENT_LIST_DIR}/wine_server.cmake)
