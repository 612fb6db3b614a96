/*
 * Keeps this call empty: a POSIX process already inherits its parent's terminal.
 */
#include "platform/console.h"

void use_parent_console() { }
