/*
 * Works only on copies of termios: one function reduces the user's settings to what matters for
 * typed keys, the other derives temporary quiet settings, and applying them is the caller's job.
 */
#include "line_discipline.h"

#include <unistd.h>

namespace dos::line_discipline {

console::LineDiscipline of(const termios& settings)
{
    // Platforms differ in the value that marks a character as disabled; here it becomes 0.
    const auto disabled = [](cc_t c) -> unsigned char { return c == _POSIX_VDISABLE ? 0 : c; };
    // The terminal honours word-erase only under IEXTEN, so without it the key counts as ordinary
    // input.
    const bool extended = settings.c_lflag & IEXTEN;
    return {.edits = (settings.c_lflag & ICANON) != 0,
            .erase = disabled(settings.c_cc[VERASE]),
            .kill = disabled(settings.c_cc[VKILL]),
            .word_erase = extended ? disabled(settings.c_cc[VWERASE]) : static_cast<unsigned char>(0),
            .echoes = (settings.c_lflag & ECHO) != 0,
            .echoes_erase = (settings.c_lflag & ECHOE) != 0,
            .echoes_controls = (settings.c_lflag & ECHOCTL) != 0,
            .utf8 = (settings.c_iflag & IUTF8) != 0,
            .end_of_file = disabled(settings.c_cc[VEOF]),
            // Enter's CR ends a line at a pause even where it stays CR.
            .end_of_line = settings.c_cc[VEOL] != _POSIX_VDISABLE ? settings.c_cc[VEOL]
                           : (settings.c_iflag & (ICRNL | IGNCR)) == 0 ? static_cast<unsigned char>('\r')
                                                                        : static_cast<unsigned char>(0)};
}

termios quiet(const termios& users, Quiet how)
{
    termios settings = users;
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // Leaves before VMIN and VTIME are written, as some systems keep VEOF and VEOL in those same
    // slots.
    if (how == Quiet::late_answer)
        return settings;
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    // With VTIME 0, a minimum of 0 lets a read return empty-handed, while 1 blocks until a byte
    // comes.
    settings.c_cc[VMIN] = how == Quiet::keys ? 1 : 0;
    settings.c_cc[VTIME] = 0;
    return settings;
}

} // namespace dos::line_discipline
