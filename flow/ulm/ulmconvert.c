#include "ulmconvert.h"

#include <glib.h>
#include <string.h>

/* GLib's iconv layer accepts the name without a hyphen on every platform
 * the layer runs on. */
static const char utf8_name[] = "UTF8";

static char *convert(const char *string, const char *to, const char *from, const char *codeset)
{
    char *result = g_convert(string, (gssize)strlen(string), to, from, NULL, NULL, NULL);
    if (result)
        return result;
    /* One readable answer for every failure: an unknown set, an invalid or
     * incomplete sequence, or a character the target cannot hold. */
    return g_strconcat("??unknown-codeset:", codeset, "??", NULL);
}

char *ulm_convert_to_utf8(const char *codeset, const char *string)
{
    if (codeset == NULL) {
        g_return_if_fail_warning(NULL, "ulm_convert_to_utf8", "codeset != NULL");
        return NULL;
    }
    if (string == NULL)
        return NULL;
    return convert(string, utf8_name, codeset, codeset);
}

char *ulm_convert_from_utf8(const char *codeset, const char *string)
{
    if (codeset == NULL) {
        g_return_if_fail_warning(NULL, "ulm_convert_from_utf8", "codeset != NULL");
        return NULL;
    }
    if (string == NULL)
        return NULL;
    return convert(string, codeset, utf8_name, codeset);
}
