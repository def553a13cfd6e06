// One 32-bit word of the slot table, with the three operations the table
// needs: load, store and compare-and-swap. Where the processor has atomic
// instructions for them (hosts, ARMv7-M and later) they are those; where
// it has none (ARMv6-M, AVR) each is a short critical section with
// interrupts masked, the mask saved before and restored after, never
// blindly re-enabled, so the table stays safe between a main loop and
// interrupt handlers on a single core. (A multi-core chip without a
// compare-and-swap is not supported: masking one core's interrupts does
// not stop the other.)
//
// Nothing here needs the C++ standard library on a microcontroller: the
// critical-section form is inline assembly, and the atomic form uses the
// compiler's builtins where it is GCC or Clang.
#ifndef DELAYGATE_SLOT_WORD_H
#define DELAYGATE_SLOT_WORD_H

#include <stdint.h>

#if defined(__AVR__) || defined(__ARM_ARCH_6M__)
#define DELAYGATE_SLOT_WORD_MASKS_INTERRUPTS 1
#elif !defined(__GNUC__)
#include <atomic>
#endif

namespace delaygate {

#if defined(DELAYGATE_SLOT_WORD_MASKS_INTERRUPTS)

// A board test may name a C function to be called inside each masked
// compare-and-swap, after the word is read and before it is written: it
// pends an interrupt there and checks that the interrupt waits for the
// store. The library names none.
#if defined(DELAYGATE_SLOT_WORD_SEAM)
extern "C" void DELAYGATE_SLOT_WORD_SEAM(void);
#define DELAYGATE_BETWEEN_LOAD_AND_STORE() DELAYGATE_SLOT_WORD_SEAM()
#else
#define DELAYGATE_BETWEEN_LOAD_AND_STORE()
#endif

// Interrupts masked for the life of the object, then put back as they were.
class InterruptMask {
public:
#if defined(__AVR__)
    InterruptMask() { __asm__ __volatile__("in %0, __SREG__\n\tcli" : "=r"(saved_) : : "memory"); }
    ~InterruptMask() { __asm__ __volatile__("out __SREG__, %0" : : "r"(saved_) : "memory"); }

private:
    uint8_t saved_;
#else
    InterruptMask() { __asm__ __volatile__("mrs %0, primask\n\tcpsid i" : "=r"(saved_) : : "memory"); }
    ~InterruptMask() { __asm__ __volatile__("msr primask, %0" : : "r"(saved_) : "memory"); }

private:
    uint32_t saved_;
#endif
    InterruptMask(const InterruptMask&);            // not copyable
    InterruptMask& operator=(const InterruptMask&); // not assignable
};

class SlotWord {
public:
    uint32_t Load() const {
        const InterruptMask mask; // AVR reads 32 bits one byte at a time
        return word_;
    }
    void Store(uint32_t value) {
        const InterruptMask mask;
        word_ = value;
    }
    // Replaces the word with `desired` if it holds *expected; otherwise
    // puts what it holds in *expected. True if it replaced it.
    bool CompareExchange(uint32_t* expected, uint32_t desired) {
        const InterruptMask mask;
        if (word_ != *expected) {
            *expected = word_;
            return false;
        }
        DELAYGATE_BETWEEN_LOAD_AND_STORE();
        word_ = desired;
        return true;
    }

private:
    volatile uint32_t word_;
};

#elif defined(__GNUC__)

// NOLINTBEGIN(modernize-use-nodiscard): the table's sources are C++11
class SlotWord {
public:
    uint32_t Load() const { return __atomic_load_n(&word_, __ATOMIC_ACQUIRE); }
    void Store(uint32_t value) { __atomic_store_n(&word_, value, __ATOMIC_RELEASE); }
    // NOLINTNEXTLINE(readability-non-const-parameter): the builtin writes *expected
    bool CompareExchange(uint32_t* expected, uint32_t desired) {
        return __atomic_compare_exchange_n(&word_, expected, desired, false, __ATOMIC_ACQ_REL,
                                           __ATOMIC_ACQUIRE);
    }

private:
    uint32_t word_;
};
// NOLINTEND(modernize-use-nodiscard)

#else

class SlotWord {
public:
    uint32_t Load() const { return word_.load(std::memory_order_acquire); }
    void Store(uint32_t value) { word_.store(value, std::memory_order_release); }
    bool CompareExchange(uint32_t* expected, uint32_t desired) {
        return word_.compare_exchange_strong(*expected, desired, std::memory_order_acq_rel,
                                             std::memory_order_acquire);
    }

private:
    std::atomic<uint32_t> word_;
};

#endif

} // namespace delaygate

#endif
