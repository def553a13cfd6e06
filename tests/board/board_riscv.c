/* The board layer for QEMU's RISC-V virt machine (-bios none), with no C
 * library: output on the NS16550 UART at 0x10000000, a small printf over
 * it, the run's status through the test device at 0x100000, interrupts
 * masked through mstatus.MIE, and the machine software interrupt (CLINT
 * msip) as the interrupt a test pends. */
#include <stdarg.h>
#include <stdint.h>

#include "board.h"

#define UART_THR (*(volatile uint8_t*)0x10000000UL)
#define UART_LSR (*(volatile uint8_t*)0x10000005UL)
#define UART_LSR_THRE 0x20U
#define TEST_DEVICE (*(volatile uint32_t*)0x00100000UL)
#define TEST_PASS 0x5555U
#define TEST_FAIL 0x3333U
#define CLINT_MSIP (*(volatile uint32_t*)0x02000000UL)
#define MSTATUS_MIE 0x8U
#define MIE_MSIE 0x8U

#define CSR_READ(name, value) \
    __asm__ __volatile__(".option push\n\t.option arch, +zicsr\n\tcsrr %0, " name "\n\t.option pop" \
                         : "=r"(value) : : "memory")
#define CSR_SET(name, bits) \
    __asm__ __volatile__(".option push\n\t.option arch, +zicsr\n\tcsrs " name ", %0\n\t.option pop" \
                         : : "r"(bits) : "memory")
#define CSR_CLEAR(name, bits) \
    __asm__ __volatile__(".option push\n\t.option arch, +zicsr\n\tcsrc " name ", %0\n\t.option pop" \
                         : : "r"(bits) : "memory")
#define CSR_WRITE(name, value) \
    __asm__ __volatile__(".option push\n\t.option arch, +zicsr\n\tcsrw " name ", %0\n\t.option pop" \
                         : : "r"(value) : "memory")

/* GCC expects even a freestanding program to have memcpy and memset: it
 * calls them for struct copies and array initializers. */
void* memcpy(void* to, const void* from, unsigned long size);
void* memset(void* to, int value, unsigned long size);

void* memcpy(void* to, const void* from, unsigned long size) {
    unsigned char* out = (unsigned char*)to;
    const unsigned char* in = (const unsigned char*)from;
    while (size-- > 0) {
        *out++ = *in++;
    }
    return to;
}

void* memset(void* to, int value, unsigned long size) {
    unsigned char* out = (unsigned char*)to;
    while (size-- > 0) {
        *out++ = (unsigned char)value;
    }
    return to;
}

static void PutChar(char c) {
    while ((UART_LSR & UART_LSR_THRE) == 0) {
    }
    UART_THR = (uint8_t)c;
}

static void PutText(const char* text) {
    while (*text != '\0') {
        PutChar(*text++);
    }
}

static void PutNumber(unsigned long magnitude, int negative) {
    char digits[12];
    int count = 0;
    if (negative) {
        PutChar('-');
    }
    do {
        digits[count++] = (char)('0' + magnitude % 10U);
        magnitude /= 10U;
    } while (magnitude != 0);
    while (count > 0) {
        PutChar(digits[--count]);
    }
}

/* %s, %c, %d, %u, %ld and %lu: what the board test prints. */
int printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    for (; *format != '\0'; ++format) {
        int isLong = 0;
        if (*format != '%') {
            PutChar(*format);
            continue;
        }
        ++format;
        if (*format == 'l') {
            isLong = 1;
            ++format;
        }
        if (*format == 's') {
            PutText(va_arg(args, const char*));
        } else if (*format == 'c') {
            PutChar((char)va_arg(args, int));
        } else if (*format == 'd') {
            const long value = isLong ? va_arg(args, long) : va_arg(args, int);
            PutNumber(value < 0 ? 0UL - (unsigned long)value : (unsigned long)value, value < 0);
        } else if (*format == 'u') {
            PutNumber(isLong ? va_arg(args, unsigned long) : va_arg(args, unsigned), 0);
        } else if (*format == '%') {
            PutChar('%');
        } else {
            break;
        }
    }
    va_end(args);
    return 0;
}

/* The machine software interrupt: cleared, then the test's handler. */
__attribute__((interrupt("machine"), aligned(4))) static void TrapHandler(void) {
    CLINT_MSIP = 0;
    BoardOnInterrupt();
}

void BoardStart(void) {
    CSR_WRITE("mtvec", (uint32_t)(uintptr_t)TrapHandler);
    CSR_SET("mie", MIE_MSIE);
    CSR_SET("mstatus", MSTATUS_MIE);
}

void BoardFinish(int status) {
    TEST_DEVICE = status == 0 ? TEST_PASS : ((uint32_t)status << 16) | TEST_FAIL;
    for (;;) {
    }
}

int BoardInterruptsMasked(void) {
    uint32_t mstatus;
    CSR_READ("mstatus", mstatus);
    return (mstatus & MSTATUS_MIE) == 0;
}

void BoardSetInterruptsMasked(int masked) {
    if (masked) {
        CSR_CLEAR("mstatus", MSTATUS_MIE);
    } else {
        CSR_SET("mstatus", MSTATUS_MIE);
    }
}

void BoardPendInterrupt(void) {
    CLINT_MSIP = 1;
    /* Taken here unless masked. */
    __asm__ __volatile__("fence\n\tnop\n\tnop\n\tnop\n\tnop" : : : "memory");
}
