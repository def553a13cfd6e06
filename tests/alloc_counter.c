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

/* glibc's own allocator entry points, which these replacements forward to. */
void *__libc_malloc(size_t size);                     /* NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp) */
void *__libc_calloc(size_t nmemb, size_t size);       /* NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp) */
void *__libc_realloc(void *ptr, size_t size);         /* NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp) */
void *__libc_memalign(size_t alignment, size_t size); /* NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp) */

static unsigned long allocations;

unsigned long delaygate_test_allocations(void) { return allocations; }

void *malloc(size_t size) {
    ++allocations;
    return __libc_malloc(size);
}

void *calloc(size_t nmemb, size_t size) {
    ++allocations;
    return __libc_calloc(nmemb, size);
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

int posix_memalign(void **memptr, size_t alignment, size_t size) {
    void *p = NULL;
    ++allocations;
    p = __libc_memalign(alignment, size);
    if (p == NULL) {
        return 12; /* ENOMEM */
    }
    *memptr = p;
    return 0;
}

__attribute__((destructor)) static void report(void) {
    const char *path = getenv("DELAYGATE_ALLOC_REPORT");
    unsigned long total = allocations; /* before fopen allocates */
    FILE *file = NULL;
    if (path == NULL || (file = fopen(path, "w")) == NULL) {
        return;
    }
    (void)fprintf(file, "%lu\n", total);
    (void)fclose(file);
}
