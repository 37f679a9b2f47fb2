# The files of the Windows host beside those that implement the layer's shared interfaces
# (dos/sources.cmake): UTF-8 and the wide characters of the Windows calls, for the services; the
# console, which its keyboard, console and terminal share.
set(own_services utf8.h utf8.cpp)
set(own_console console_io.h)
