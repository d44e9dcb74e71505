#include "standard_input.h"
#include "textio.h"

#include "text_input.h"

namespace dos {

static_assert(end_of_file == text_input::InputBuffer::end_of_input);

namespace {

text_input::InputBuffer buffer;

} // namespace

int _fgetc()
{
    return buffer.refill(standard_input::read, standard_input::ctrl_z_ends());
}

// What is left of the last refill first; then a refill, as _fgetc makes it.
int getchar()
{
    if (const auto next = buffer.left_over())
        return *next;
    return _fgetc();
}

} // namespace dos
