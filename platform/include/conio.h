// The text-mode console library: formatted output into a text window at the
// screen cursor, in a chosen attribute.
#pragma once

namespace dos {

// 0: each character goes to the terminal by itself, the cursor stepping
// along; any other value: a whole write is composed first and reaches the
// screen at once. The screen is the same either way.
extern int directvideo;

// The low 8 bits become the attribute of what the console writes from now on.
void textattr(int attribute);

// Writes formatted text at the cursor: LF moves one row down keeping the
// column, CR returns to the left column, the last column wraps at once and
// the bottom row scrolls. Returns the number of characters produced, or -1,
// with nothing written, when the arguments cannot be formatted.
[[gnu::format(printf, 1, 2)]] int cprintf(const char* format, ...);

} // namespace dos
