// Standard output's device on Unix: a descriptor, on which a terminal's
// output also moves the cursor.
#include "standard_output.h"

#include "console_rendition.h"
#include "cursor_tracking.h"
#include "write_fully.h"

#include <sys/stat.h>
#include <unistd.h>

namespace dos::standard_output {

namespace {

bool terminal = false;

} // namespace

bool is_character_device()
{
    struct stat st {};
    if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    terminal = isatty(STDOUT_FILENO);
    return true;
}

std::error_code write(std::string_view bytes)
{
    // Standard output shows in the terminal's own colours.
    if (terminal)
        console_rendition::reset();
    const std::error_code error = write_fully(STDOUT_FILENO, bytes);
    if (terminal)
        cursor_tracking::note_shown(bytes);
    return error;
}

} // namespace dos::standard_output
