// The word of a timer (a numbered slot or a caller's own), with the three
// operations a poll needs on it: load, store and compare-and-swap. The word
// is plain uint32_t storage, so that a C program can hold timers of its
// own; every access to it goes through these. Where the processor has
// atomic instructions for them (hosts, ARMv7-M and later, RISC-V with the
// A extension) they are those; where it has none (ARMv6-M, AVR, RISC-V
// without A) each is a short critical section with
// interrupts masked, the mask saved before and restored after, never
// blindly re-enabled, so timers stay safe between a main loop and
// interrupt handlers on a single core. (A multi-core chip without a
// compare-and-swap is not supported: masking one core's interrupts does
// not stop the other.)
//
// Nothing here needs the C++ standard library on a microcontroller: the
// critical-section form is inline assembly, and the atomic form uses the
// compiler's builtins where it is GCC or Clang.
#ifndef DELAYGATE_WORD_ACCESS_H
#define DELAYGATE_WORD_ACCESS_H

#include <stdint.h>

#if defined(__AVR__) || defined(__ARM_ARCH_6M__) || (defined(__riscv) && !defined(__riscv_atomic))
#define DELAYGATE_WORD_ACCESS_MASKS_INTERRUPTS 1
#elif defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace delaygate {

#if defined(DELAYGATE_WORD_ACCESS_MASKS_INTERRUPTS)

// A board test may name a C function to be called inside each masked
// compare-and-swap, after the word is read and before it is written: it
// pends an interrupt there and checks that the interrupt waits for the
// store. The library names none.
#if defined(DELAYGATE_WORD_ACCESS_SEAM)
extern "C" void DELAYGATE_WORD_ACCESS_SEAM(void);
#define DELAYGATE_BETWEEN_LOAD_AND_STORE() DELAYGATE_WORD_ACCESS_SEAM()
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
#elif defined(__riscv)
    // csrrci clears mstatus.MIE (bit 3) and gives mstatus as it was; the
    // destructor sets MIE again only if it was set then.
    InterruptMask() {
        __asm__ __volatile__(".option push\n\t.option arch, +zicsr\n\t"
                             "csrrci %0, mstatus, 8\n\t.option pop"
                             : "=r"(saved_) : : "memory");
    }
    ~InterruptMask() {
        __asm__ __volatile__(".option push\n\t.option arch, +zicsr\n\t"
                             "csrs mstatus, %0\n\t.option pop"
                             : : "r"(saved_ & kMachineInterruptEnable) : "memory");
    }

private:
    static const uint32_t kMachineInterruptEnable = 8; // mstatus.MIE
    uint32_t saved_;
#else
    InterruptMask() { __asm__ __volatile__("mrs %0, primask\n\tcpsid i" : "=r"(saved_) : : "memory"); }
    ~InterruptMask() { __asm__ __volatile__("msr primask, %0" : : "r"(saved_) : "memory"); }

private:
    uint32_t saved_;
#endif
    InterruptMask(const InterruptMask&);            // not copyable
    InterruptMask& operator=(const InterruptMask&); // not assignable
};

inline uint32_t LoadWord(const uint32_t* word) {
    const InterruptMask mask; // AVR reads 32 bits one byte at a time
    return *static_cast<const volatile uint32_t*>(word);
}

inline void StoreWord(uint32_t* word, uint32_t value) {
    const InterruptMask mask;
    *static_cast<volatile uint32_t*>(word) = value;
}

// Replaces *word with `desired` if it holds *expected; otherwise puts what
// it holds in *expected. True if it replaced it.
inline bool CompareExchangeWord(uint32_t* word, uint32_t* expected, uint32_t desired) {
    const InterruptMask mask;
    volatile uint32_t* const shared = word;
    const uint32_t held = *shared;
    if (held != *expected) {
        *expected = held;
        return false;
    }
    DELAYGATE_BETWEEN_LOAD_AND_STORE();
    *shared = desired;
    return true;
}

// A pointer that is set rarely and read on cold paths.
template <typename T>
T LoadPointer(T const* pointer) {
    const InterruptMask mask;
    return *static_cast<T const volatile*>(pointer);
}

template <typename T>
T ExchangePointer(T* pointer, T value) {
    const InterruptMask mask;
    volatile T* const shared = pointer;
    const T previous = *shared;
    *shared = value;
    return previous;
}

#elif defined(__GNUC__) || defined(__clang__)

// A host test may name a C function to be called after each load of a
// word, with its address: it holds a thread between a load and the
// compare-and-swap that follows. The library names none.
#if defined(DELAYGATE_WORD_LOAD_SEAM)
extern "C" void DELAYGATE_WORD_LOAD_SEAM(const uint32_t* word);
#endif

// Always inline: a load and a barrier take fewer bytes than a call.
[[gnu::always_inline]] inline uint32_t LoadWord(const uint32_t* word) {
    const uint32_t value = __atomic_load_n(word, __ATOMIC_ACQUIRE);
#if defined(DELAYGATE_WORD_LOAD_SEAM)
    DELAYGATE_WORD_LOAD_SEAM(word);
#endif
    return value;
}

// NOLINTNEXTLINE(readability-non-const-parameter): the builtin writes *word
inline void StoreWord(uint32_t* word, uint32_t value) {
    __atomic_store_n(word, value, __ATOMIC_RELEASE);
}

// Replaces *word with `desired` if it holds *expected; otherwise puts what
// it holds in *expected. True if it replaced it.
// NOLINTNEXTLINE(readability-non-const-parameter): the builtin writes *expected
inline bool CompareExchangeWord(uint32_t* word, uint32_t* expected, uint32_t desired) {
    return __atomic_compare_exchange_n(word, expected, desired, false, __ATOMIC_ACQ_REL,
                                       __ATOMIC_ACQUIRE);
}

// A pointer that is set rarely and read on cold paths.
// NOLINTBEGIN(cppcoreguidelines-pro-type-vararg): compiler builtins, not C varargs
template <typename T>
T LoadPointer(T const* pointer) {
    return __atomic_load_n(pointer, __ATOMIC_ACQUIRE);
}

template <typename T>
T ExchangePointer(T* pointer, T value) {
    return __atomic_exchange_n(pointer, value, __ATOMIC_ACQ_REL);
}
// NOLINTEND(cppcoreguidelines-pro-type-vararg)

#elif defined(_MSC_VER)

// The Interlocked functions are full barriers on every Windows target;
// loads use them too, since a plain volatile read is an acquire on x86 and
// x64 only.
inline uint32_t LoadWord(const uint32_t* word) {
    auto* shared = reinterpret_cast<volatile long*>(const_cast<uint32_t*>(word));
    return static_cast<uint32_t>(_InterlockedCompareExchange(shared, 0, 0));
}

inline void StoreWord(uint32_t* word, uint32_t value) {
    _InterlockedExchange(reinterpret_cast<volatile long*>(word), static_cast<long>(value));
}

inline bool CompareExchangeWord(uint32_t* word, uint32_t* expected, uint32_t desired) {
    const auto held = static_cast<uint32_t>(_InterlockedCompareExchange(
        reinterpret_cast<volatile long*>(word), static_cast<long>(desired),
        static_cast<long>(*expected)));
    if (held != *expected) {
        *expected = held;
        return false;
    }
    return true;
}

template <typename T>
T LoadPointer(T const* pointer) {
    auto* shared = reinterpret_cast<void* volatile*>(const_cast<T*>(pointer));
    return reinterpret_cast<T>(_InterlockedCompareExchangePointer(shared, nullptr, nullptr));
}

template <typename T>
T ExchangePointer(T* pointer, T value) {
    return reinterpret_cast<T>(_InterlockedExchangePointer(
        reinterpret_cast<void* volatile*>(pointer), reinterpret_cast<void*>(value)));
}

#else
#error "delaygate needs GCC or Clang atomic builtins, or MSVC's Interlocked functions"
#endif

} // namespace delaygate

#endif
