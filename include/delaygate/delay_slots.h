/* The header of delaygate 1.0 to 1.3, kept so that their programs build
 * unchanged: the whole API is in <delaygate/delaygate.h>. */
#include "delaygate/delaygate.h"
