# The files of the POSIX host beside those that implement the layer's shared interfaces
# (dos/sources.cmake): the controlling terminal, which its keyboard, console and terminal share.
set(own_console tty.h)
