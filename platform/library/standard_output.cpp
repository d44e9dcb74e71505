#include "standard_output.h"
#include "textio.h"

#include "text_output.h"

namespace dos {

namespace {

// Constant-initialised: ready before any constructor of the program runs.
constinit text_output::Stream stream({standard_output::is_character_device, standard_output::write});

} // namespace

int printf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int produced = stream.print(format, arguments);
    va_end(arguments);
    return produced;
}

namespace standard_output {

void flush()
{
    stream.flush();
}

std::error_code error()
{
    return stream.error();
}

} // namespace standard_output

} // namespace dos
