// Keys typed ahead that no read took, put back into the terminal's input
// for whoever reads it next (TIOCSTI).
#pragma once

#include <string_view>

namespace dos::key_give_back {

// Whether the kernel lets keys be put back: Linux refuses it from 6.2 on
// where dev.tty.legacy_tiocsti is 0, unless the process may administer the
// system.
bool allowed();

// Puts `keys` back, in order, until one is refused.
void give_back(std::string_view keys);

} // namespace dos::key_give_back
