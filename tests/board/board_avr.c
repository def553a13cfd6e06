/* The board layer for an ATmega328P under simavr: output on USART0, which
 * simavr prints; the run ends when the processor sleeps with interrupts
 * disabled. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <stdio.h>

#include "board.h"

#ifndef F_CPU
#define F_CPU 16000000UL
#endif
#define BAUD 115200UL

static int PutChar(char c, FILE* stream) {
    (void)stream;
    loop_until_bit_is_set(UCSR0A, UDRE0);
    UDR0 = (uint8_t)c;
    return 0;
}

static FILE usart = FDEV_SETUP_STREAM(PutChar, NULL, _FDEV_SETUP_WRITE);

void BoardStart(void) {
    UCSR0A = _BV(U2X0);
    UBRR0 = (uint16_t)((F_CPU / (8UL * BAUD)) - 1);
    UCSR0B = _BV(TXEN0);
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00);
    stdout = &usart;
}

void BoardFinish(int status) {
    (void)status; /* the verdict line carries it */
    loop_until_bit_is_set(UCSR0A, TXC0);
    cli();
    sleep_mode();
    for (;;) {
    }
}

int BoardInterruptsMasked(void) { return (SREG & _BV(SREG_I)) == 0; }

void BoardSetInterruptsMasked(int masked) {
    if (masked) {
        cli();
    } else {
        sei();
    }
}

/* Timer 1, unprescaled, in normal mode: its compare match A interrupts
 * `cycles` cycles after the start. The handler stops the timer, so each
 * call gives one interrupt. */
void BoardInterruptAfter(unsigned cycles) {
    TCCR1B = 0;
    TCCR1A = 0;
    TCNT1 = 0;
    OCR1A = (uint16_t)cycles;
    TIFR1 = _BV(OCF1A);
    TIMSK1 = _BV(OCIE1A);
    TCCR1B = _BV(CS10);
}

void BoardPendInterrupt(void) {
    BoardInterruptAfter(1);
    __asm__ __volatile__("nop\n\tnop\n\tnop\n\tnop\n\tnop\n\tnop" : : : "memory");
}

ISR(TIMER1_COMPA_vect) {
    TCCR1B = 0;
    TIMSK1 = 0;
    BoardOnInterrupt();
}
