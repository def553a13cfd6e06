# RISC-V rv32i, a core without atomics: each slot operation masks interrupts
# through mstatus.MIE. For rv32imc (ESP32-C3) or rv32ec (CH32V003), set
# DELAYGATE_RISCV_ARCH (and DELAYGATE_RISCV_ABI=ilp32e for rv32e cores).
set(DELAYGATE_RISCV_ARCH rv32i CACHE STRING "The RISC-V core (-march)")
set(DELAYGATE_RISCV_ABI ilp32 CACHE STRING "The RISC-V ABI (-mabi)")
include(${CMAKE_CURRENT_LIST_DIR}/riscv32-elf.cmake)
