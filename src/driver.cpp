// newline-test: how the console route (cprintf) and standard output (printf)
// treat line feed and carriage return. The console route writes in light
// cyan on black and moves straight down at LF; standard output sends every
// LF as CR LF. With no command-line argument the console route takes each
// character by itself (on the Windows console the cursor steps along); any
// argument makes it compose each write first.

#include "conio.h"
#include "dos.h"
#include "textio.h"

using namespace dos;

// Texts that both routes write.
static const char two_line_feeds[] = "\n\n";
static const char test_2[] = "Test #2";
static const char more_text[] = "\nMore text\n";
static const char cr_lf_testing[] = "CR/LF testing (forced newline)\r\n\r\n";

enum { LIGHTCYAN_ON_BLACK = 11 };

int main()
{
    directvideo = _argc - 1;
    textattr(LIGHTCYAN_ON_BLACK);
    cprintf("Newline test\n\nThis should be 2 lines down and left justified\n");
    cprintf(two_line_feeds);
    cprintf(test_2);
    cprintf(more_text);
    getchar();
    cprintf(cr_lf_testing);
    cprintf("Should be 2 lines down and left justified");
    printf("Printf test\n\nThis should be 2 lines down and left justified\n");
    printf(two_line_feeds);
    printf(test_2);
    printf(more_text);
    getchar();
    printf(cr_lf_testing);
    printf("Should be 2 lines down and left justified\r\n");
}
