# Sets up the wine prefix for the tests of keyprobe.exe on wine's console, when there is a
# keyprobe.exe to test (the tests skip themselves otherwise).
#   cmake -DWINE=... -DPREFIX=... -DEXE=... -P wine_prefix.cmake
if(NOT EXISTS "${EXE}")
  message(STATUS "no ${EXE}: nothing to set up")
  return()
endif()
set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} "-all")
execute_process(COMMAND "${WINE}" wineboot -u RESULT_VARIABLE result TIMEOUT 300)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wineboot -u in ${PREFIX}: ${result}")
endif()
