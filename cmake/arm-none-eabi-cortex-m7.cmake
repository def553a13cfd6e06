# Cortex-M7, hard float with no operating system: see arm-none-eabi.cmake.
set(DELAYGATE_CPU_FLAGS "-mcpu=cortex-m7 -mthumb -mfloat-abi=hard -mfpu=fpv5-d16" CACHE STRING "Target processor flags")
include(${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake)
