// A header that is the platform's own business; a program must not find it.
#include PRIVATE_HEADER

int main() {}
