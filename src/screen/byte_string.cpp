// The drill's byte string operations. They are pure values: only the two
// operations with an invalid argument touch the runtime, to raise 5. They do
// not look at a pending error themselves; raise_error already keeps the first
// error of a step, and their result is only used by later text operations,
// which do check.

#include "screen/byte_string.h"

#include "screen/errors.h"

#include <algorithm>

ByteString spaces(std::int64_t n)
{
    if (n <= 0) {
        return {};
    }
    return ByteString(static_cast<std::size_t>(n), ' ');
}

ByteString char_string(ScreenRuntime& runtime, std::int64_t code)
{
    if (code < 0 || code > 255) {
        raise_error(runtime, illegal_function_call_error);
        return {};
    }
    return ByteString(1, static_cast<char>(static_cast<unsigned char>(code)));
}

ByteString to_upper(const ByteString& text)
{
    ByteString result = text;
    for (char& byte : result) {
        if (byte >= 'a' && byte <= 'z') {
            byte = static_cast<char>(byte & ~0x20);
        }
    }
    return result;
}

ByteString trim_left(const ByteString& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == ByteString::npos) {
        return {};
    }
    return text.substr(first);
}

ByteString left_part(const ByteString& text, std::int64_t n)
{
    const std::int64_t count = std::clamp<std::int64_t>(n, 0, static_cast<std::int64_t>(text.size()));
    return text.substr(0, static_cast<std::size_t>(count));
}

std::int32_t first_code(ScreenRuntime& runtime, const ByteString& text)
{
    if (text.empty()) {
        raise_error(runtime, illegal_function_call_error);
        return 0;
    }
    return static_cast<unsigned char>(text.front());
}

std::int32_t text_equal(const ByteString& a, const ByteString& b)
{
    return a == b ? -1 : 0;
}
