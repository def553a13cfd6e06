# Cross build for 32-bit ARM Linux, armel (Debian g++-arm-linux-gnueabi);
# CTest runs the programs under qemu-user (Debian qemu-user).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(triple arm-linux-gnueabi)
set(emulator qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
