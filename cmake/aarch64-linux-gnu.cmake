# Cross-compiling the kit for 64-bit ARM Linux (the preset "arm64"), run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(dosgen_triplet aarch64-linux-gnu)
set(dosgen_debian_arch arm64)
set(dosgen_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
