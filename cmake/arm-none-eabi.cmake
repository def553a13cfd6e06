# Cross build for an Arm Cortex-M microcontroller with no operating system
# (Debian gcc-arm-none-eabi, libnewlib-arm-none-eabi). Only the library is
# built for it; the application supplies ReadClock (configure with
# DELAYGATE_PLATFORM_CLOCK=OFF). The per-core files beside this one set
# DELAYGATE_CPU_FLAGS and include it; any other core works the same way:
#   -DCMAKE_TOOLCHAIN_FILE=cmake/arm-none-eabi.cmake -DDELAYGATE_CPU_FLAGS="-mcpu=... -mthumb"
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(DELAYGATE_CPU_FLAGS "-mcpu=cortex-m3 -mthumb" CACHE STRING "Target processor flags")
set(CMAKE_C_FLAGS_INIT "${DELAYGATE_CPU_FLAGS} -ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "${DELAYGATE_CPU_FLAGS} -ffunction-sections -fdata-sections")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
