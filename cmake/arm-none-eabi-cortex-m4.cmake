# Cortex-M4F, hard float with no operating system: see arm-none-eabi.cmake.
set(DELAYGATE_CPU_FLAGS "-mcpu=cortex-m4 -mthumb -mfloat-abi=hard -mfpu=fpv4-sp-d16" CACHE STRING "Target processor flags")
include(${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake)
