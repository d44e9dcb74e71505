/* The floor of the binary's size with what the program must link: a static
 * C program that calls printf and reads a terminal's description through
 * ncurses' terminfo library, as the console library does. Run without an
 * argument it only prints, as the program does without a terminal. */
#include <stdio.h>
#include <term.h>

int main(int argc, char** argv)
{
    int status = 0;
    printf("Printf test\n");
    if (argc > 1 && setupterm(argv[1], -1, &status) == 0)
        printf("bce %d, colors %d\n", tigetflag("bce"), tigetnum("colors"));
    return 0;
}
