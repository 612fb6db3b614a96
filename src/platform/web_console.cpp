#include "platform/console.h"

// The page has no console to join: what the program writes goes to the
// browser's own.
void use_parent_console() { }
