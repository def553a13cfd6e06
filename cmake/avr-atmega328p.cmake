# Cross build for an AVR ATmega328P (the Arduino Uno's chip) with Debian's
# gcc-avr and avr-libc. Only the library is built for it; the application
# supplies ReadClock (configure with DELAYGATE_PLATFORM_CLOCK=OFF). avr-gcc
# has no C++ standard library; the library's portable sources need none,
# and compile as gnu++11, as Arduino builds do. Another AVR:
#   -DDELAYGATE_AVR_MCU=atmega2560
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR avr)
set(CMAKE_C_COMPILER avr-gcc)
set(CMAKE_CXX_COMPILER avr-g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(DELAYGATE_AVR_MCU atmega328p CACHE STRING "The AVR chip (-mmcu)")
set(CMAKE_C_FLAGS_INIT "-mmcu=${DELAYGATE_AVR_MCU} -ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-mmcu=${DELAYGATE_AVR_MCU} -ffunction-sections -fdata-sections")
set(CMAKE_CXX_STANDARD 11)
set(CMAKE_CXX_EXTENSIONS ON)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
