// Uses each public header, so that each must be found and link.
#include "conio.h"
#include "dos.h"
#include "textio.h"

int main()
{
    dos::directvideo = dos::_argc - 1;
    dos::textattr(7);
    dos::cprintf("probe\n");
    return dos::getchar() == dos::end_of_file ? 1 : 0;
}
