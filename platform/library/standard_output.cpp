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
    const Outcome<std::size_t> produced = stream.print(format, arguments);
    va_end(arguments);
    if (!produced)
        return -1;
    // A text longer than an int counts cannot be made (format.h).
    return static_cast<int>(produced.value);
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
