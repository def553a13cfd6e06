# Cortex-M0+ (RP2040, SAMD21, STM32G0; ARMv6-M, as the M0) with no operating system: see arm-none-eabi.cmake.
set(DELAYGATE_CPU_FLAGS "-mcpu=cortex-m0plus -mthumb" CACHE STRING "Target processor flags")
include(${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake)
