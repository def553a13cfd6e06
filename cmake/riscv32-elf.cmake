# Bare-metal 32-bit RISC-V with Debian's gcc-riscv64-unknown-elf (its rv32
# multilibs), freestanding: no C library is needed. Only the library is
# built for it; the application supplies ReadClock (configure with
# DELAYGATE_PLATFORM_CLOCK=OFF). Set the core with
# DELAYGATE_RISCV_ARCH and DELAYGATE_RISCV_ABI, or use riscv32-imac.cmake or
# riscv32-i.cmake. A core with the A extension gets the lock-free table; one
# without (rv32i, rv32imc as on the ESP32-C3, rv32e/rv32ec as on the
# CH32V003) masks interrupts through mstatus.MIE instead.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR riscv32)
set(CMAKE_C_COMPILER riscv64-unknown-elf-gcc)
set(CMAKE_CXX_COMPILER riscv64-unknown-elf-g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(DELAYGATE_RISCV_ARCH rv32imac CACHE STRING "The RISC-V core (-march)")
set(DELAYGATE_RISCV_ABI ilp32 CACHE STRING "The RISC-V ABI (-mabi)")
set(riscv_flags "-march=${DELAYGATE_RISCV_ARCH} -mabi=${DELAYGATE_RISCV_ABI} -ffreestanding")
set(CMAKE_C_FLAGS_INIT "${riscv_flags} -ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "${riscv_flags} -ffunction-sections -fdata-sections")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
