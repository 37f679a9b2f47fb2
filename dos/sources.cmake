# The sources of the DOS layer, whole paths, for each kind of host: the one list that the dos
# libraries, the fuzz targets and the rebuild dependencies of a cross build's host build take.
#
# The root of dos/ holds what the programs and tests include, and the code that is the same on
# every host; dos/host/ the interfaces that only the layer itself uses; dos/host/<host>/ all of
# one host's code, with the same file names on each host where they implement the same
# interface, and its sources.cmake the files that only that host has (own_services,
# own_console), such as the headers its own files share.
set(DOSGEN_DOS_DIR "${CMAKE_CURRENT_LIST_DIR}")

# dosgen_dos_sources(<host> <services> <keys> <console>): sets <services> to the sources of the
# services every program may use, <keys> to those of the pure key mappings and terminal
# families (built on every host, so that their tests run everywhere), and <console> to those of
# the keyboard and console services, on the host named (posix or windows, as DOSGEN_DOS_HOST).
function(dosgen_dos_sources host services keys console)
  if(NOT EXISTS "${DOSGEN_DOS_DIR}/host/${host}/sources.cmake")
    message(FATAL_ERROR "The DOS layer has no host ${host} (posix, windows)")
  endif()
  set(own_services)
  set(own_console)
  include("${DOSGEN_DOS_DIR}/host/${host}/sources.cmake")
  list(TRANSFORM own_services PREPEND host/${host}/)
  list(TRANSFORM own_console PREPEND host/${host}/)
  set(services_all
    program.h pagebuffer.h textfile.h textfile.cpp output.h output.cpp filename.h filename.cpp
    findfile.h findfile.cpp decimal.h decimal.cpp picture.h drawing.h drawing.cpp
    ctext.h ctext.cpp xbitmap.h xbitmap.cpp bitmapsource.h bitmapsource.cpp pbm.h pbm.cpp
    picturefile.h picturefile.cpp
    keycode.h keycode.cpp usage.h usage.cpp
    escaped.h escaped.cpp identifier.h identifier.cpp
    host/openfile.h host/directory.h host/replace.h host/ending.h host/temporaries.h
    host/${host}/program.cpp host/${host}/openfile.cpp host/${host}/directory.cpp
    host/replace.cpp host/place.h host/${host}/place.cpp host/cleanups.h host/cleanups.cpp
    host/${host}/ending.cpp ${own_services})
  set(keys_all keydecode.h keydecode.cpp termfamily.h termfamily.cpp keyevent.h keyevent.cpp)
  set(console_all keyboard.h console.h console.cpp terminal.h display.h
    host/${host}/keyboard.cpp host/${host}/console.cpp host/${host}/terminal.cpp host/${host}/display.cpp
    ${own_console})
  foreach(part IN ITEMS services keys console)
    list(TRANSFORM ${part}_all PREPEND "${DOSGEN_DOS_DIR}/")
    set(${${part}} ${${part}_all} PARENT_SCOPE)
  endforeach()
endfunction()

# dosgen_dos_image_sources(<host> <images>): sets <images> to the sources of the pictures' image
# files (PNG through the host's codec, PBM), which the programs that read or write images link,
# on the host named.
function(dosgen_dos_image_sources host images)
  set(images_all pngimage.h pngimage.cpp imagefile.h imagefile.cpp host/pngcodec.h host/${host}/pngcodec.cpp)
  list(TRANSFORM images_all PREPEND "${DOSGEN_DOS_DIR}/")
  set(${images} ${images_all} PARENT_SCOPE)
endfunction()
