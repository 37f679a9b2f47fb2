# Cross-compiling the kit for IBM Z Linux (the preset "s390x"), a big-endian machine, run under
# qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(dosgen_triplet s390x-linux-gnu)
set(dosgen_debian_arch s390x)
set(dosgen_qemu qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
