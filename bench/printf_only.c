/* The floor of a run's memory: a static C program that only calls printf. */
#include <stdio.h>

int main(void)
{
    printf("Printf test\n");
    return 0;
}
