/* Built against the installed header and library through pkg-config alone. */
#include <string.h>
#include <strlfuncs.h>

int main(void)
{
    char buf[4];
    return strlcpy(buf, "abcdef", sizeof buf) == 6 && strcmp(buf, "abc") == 0 ? 0 : 1;
}
