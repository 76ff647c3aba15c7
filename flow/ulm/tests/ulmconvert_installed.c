/* Built against the installed header and library through pkg-config alone. */
#include <glib.h>
#include <string.h>
#include <ulmconvert.h>

int main(void)
{
    char *utf8 = ulm_convert_to_utf8("LATIN1", "\xE9");
    int ok = utf8 && strcmp(utf8, "\xC3\xA9") == 0;
    g_free(utf8);
    return ok ? 0 : 1;
}
