#pragma once
// Byte strings of code page 437 characters: length-counted, any byte value.
// Every operation returns a new value. Comparisons in the drill's sense give
// −1 for true and 0 for false.

#include <string>

struct Runtime;

using ByteString = std::string;
