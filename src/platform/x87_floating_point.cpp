#include "platform/floating_point.h"

#include <cfenv>
#include <cstdint>

void use_extended_precision_floating_point()
{
    // Precision control 11 (64-bit significand), rounding 00 (nearest), all
    // six exception masks set: the x87 control word 0x037F.
    const std::uint16_t control = 0x037F;
    __asm__ volatile("fldcw %0" : : "m"(control));
    std::fesetround(FE_TONEAREST);
    std::feclearexcept(FE_ALL_EXCEPT);
}
