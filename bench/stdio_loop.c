/*
 * The throughput baseline: the console's dialogue written the plain way,
 * with fully buffered C stdio and the same poll per pair.
 */
#include <stdio.h>

#include <delaygate/delaygate.h>

int main(void) {
    static char out[1 << 16];
    int pos = 0;
    int hsec = 0;
    /* Unchecked output and scanf's silent overflow are this baseline's
     * point: it is the plain way, which the console is measured against. */
    (void)setvbuf(stdout, out, _IOFBF, sizeof out);
    for (;;) {
        (void)fputs("Delaygate(pos, hsec)>", stdout);
        if (scanf("%d %d", &pos, &hsec) != 2) { /* NOLINT(cert-err34-c) */
            break;
        }
        (void)printf("Delaygate(%d, %d) --> %d\n", pos, hsec, Delaygate(pos, hsec));
    }
    (void)putchar('\n');
    return 0;
}
