/*
 * Counts heap allocations, for the tests that show allocation does not grow
 * with use. Linked into a test program it replaces the C library's
 * allocator entry points for the whole process; preloaded into another
 * program, it writes the total at exit to the file named by
 * DELAYGATE_ALLOC_REPORT. glibc only: it forwards to __libc_* functions.
 */
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>

void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *ptr, size_t size);
void *__libc_memalign(size_t alignment, size_t size);

static unsigned long allocations;

unsigned long delaygate_test_allocations(void) { return allocations; }

void *malloc(size_t size) {
    ++allocations;
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size) {
    ++allocations;
    return __libc_calloc(count, size);
}

void *realloc(void *ptr, size_t size) {
    ++allocations;
    return __libc_realloc(ptr, size);
}

void *aligned_alloc(size_t alignment, size_t size) {
    ++allocations;
    return __libc_memalign(alignment, size);
}

void *memalign(size_t alignment, size_t size) {
    ++allocations;
    return __libc_memalign(alignment, size);
}

int posix_memalign(void **out, size_t alignment, size_t size) {
    void *p;
    ++allocations;
    p = __libc_memalign(alignment, size);
    if (p == NULL) {
        return 12; /* ENOMEM */
    }
    *out = p;
    return 0;
}

__attribute__((destructor)) static void report(void) {
    const char *path = getenv("DELAYGATE_ALLOC_REPORT");
    unsigned long total = allocations; /* before fopen allocates */
    FILE *file;
    if (path == NULL || (file = fopen(path, "w")) == NULL) {
        return;
    }
    fprintf(file, "%lu\n", total);
    fclose(file);
}
