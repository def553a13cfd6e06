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

#endif
