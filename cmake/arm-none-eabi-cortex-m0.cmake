# Cortex-M0 (ARMv6-M: no compare-and-swap, interrupts are masked instead) with no operating system: see arm-none-eabi.cmake.
set(DELAYGATE_CPU_FLAGS "-mcpu=cortex-m0 -mthumb" CACHE STRING "Target processor flags")
include(${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake)
