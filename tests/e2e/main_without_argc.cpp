// A program on the platform whose `main` never reads `_argc`: nothing it
// uses lives in the start-up's file, and the start-up and exit must run for
// it all the same. Its standard output stays in the buffer until the exit
// writes it out.
#include "conio.h"
#include "textio.h"

using namespace dos;

int main()
{
    directvideo = 1;
    printf("first line\n\n");
    printf("%s\r\n", "after a CR LF");
}
