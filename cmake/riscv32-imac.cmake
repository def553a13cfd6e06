# RISC-V rv32imac (GD32VF103, ESP32-C6, RP2350's Hazard3): the A extension's
# atomics, inline, for a lock-free table.
set(DELAYGATE_RISCV_ARCH rv32imac CACHE STRING "The RISC-V core (-march)")
set(DELAYGATE_RISCV_ABI ilp32 CACHE STRING "The RISC-V ABI (-mabi)")
include(${CMAKE_CURRENT_LIST_DIR}/riscv32-elf.cmake)
