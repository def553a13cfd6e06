/* What differs between the boards that the board test runs on. */
#ifndef DELAYGATE_BOARD_H
#define DELAYGATE_BOARD_H

/* Before the first line is printed: sets up the output. */
void BoardStart(void);
/* After the verdict: ends the run with this status where the emulator
 * passes a status on, and stops the processor. */
void BoardFinish(int status);
/* 1 while interrupts are masked, else 0. */
int BoardInterruptsMasked(void);
/* Masks (1) or unmasks (0) interrupts. */
void BoardSetInterruptsMasked(int masked);


/* Boards whose timer word access masks interrupts (ARMv6-M, AVR, RISC-V without
 * atomics) can interrupt a poll between the word's load and its store;
 * see board_test.c. */
#if defined(__AVR__) || defined(__ARM_ARCH_6M__) || (defined(__riscv) && !defined(__riscv_atomic))
#define BOARD_INTERRUPTS_A_POLL 1
/* Pends an interrupt that calls BoardOnInterrupt(), then runs a few more
 * instructions: with interrupts unmasked it has been taken on return. */
void BoardPendInterrupt(void);
#endif
#if defined(__AVR__)
/* An interrupt that calls BoardOnInterrupt() `cycles` clock cycles from
 * now (1 or more), by the board's timer: simavr counts cycles exactly. */
void BoardInterruptAfter(unsigned cycles);
#endif
/* What the interrupt does: defined by the test. */
void BoardOnInterrupt(void);

#endif
