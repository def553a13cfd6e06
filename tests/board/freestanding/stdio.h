/* The one part of <stdio.h> the board test uses, for boards built without
 * a C library (RISC-V here): board_riscv.c defines it over the UART. */
#ifndef DELAYGATE_BOARD_STDIO_H
#define DELAYGATE_BOARD_STDIO_H

int printf(const char* format, ...);

#endif
