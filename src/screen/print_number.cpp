#include "screen/text_output.h"

void print_number(ScreenRuntime& runtime, float x)
{
    // The trailing space belongs to the item, so the fit check counts it.
    const ByteString text = format_number(x) + ' ';
    print_fit_check(runtime, text);
    print_text(runtime, text, false);
}
