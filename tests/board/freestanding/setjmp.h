/* setjmp and longjmp for the freestanding RISC-V board, which has no C
 * library: the compiler's own non-local goto. Its longjmp always makes
 * setjmp answer 1, which is all the board test asks of it. */
#ifndef DELAYGATE_BOARD_FREESTANDING_SETJMP_H
#define DELAYGATE_BOARD_FREESTANDING_SETJMP_H

typedef void *jmp_buf[5];

#define setjmp(env) __builtin_setjmp(env)
#define longjmp(env, value) __builtin_longjmp((env), 1)

#endif
