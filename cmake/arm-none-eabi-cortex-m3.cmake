# Cortex-M3 with no operating system: see arm-none-eabi.cmake.
set(DELAYGATE_CPU_FLAGS "-mcpu=cortex-m3 -mthumb" CACHE STRING "Target processor flags")
include(${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake)
