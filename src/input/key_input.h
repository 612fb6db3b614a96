#pragma once
// Reading keys on the drill thread: read_key never waits, wait_chars waits
// for n keys while traps, the pause and a stop still take effect.

#include "screen/byte_string.h"

#include <cstdint>

struct InputRuntime;

[[nodiscard]] ByteString read_key(InputRuntime& runtime);
[[nodiscard]] ByteString wait_chars(InputRuntime& runtime, std::int32_t count);
