/* Conversion of NUL-terminated texts between a named character set and
 * UTF-8, for the sound synthesis layer.
 *
 *     char *utf8 = ulm_convert_to_utf8("LATIN1", name);
 *     show(utf8);
 *     g_free(utf8);
 *
 * Both functions always hand back something printable when both arguments
 * are given: if the conversion fails for any reason, the result is
 * "??unknown-codeset:" CODESET "??" instead.
 */
#ifndef ULMCONVERT_H
#define ULMCONVERT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Converts string, encoded in codeset, to UTF-8. Returns a new string owned
 * by the caller (free with g_free()), or NULL when codeset or string is
 * NULL; a NULL codeset is a programming error and gets a critical warning. */
char *ulm_convert_to_utf8(const char *codeset, const char *string);

/* Converts string, encoded in UTF-8, to codeset. Ownership and failures as
 * for ulm_convert_to_utf8(). */
char *ulm_convert_from_utf8(const char *codeset, const char *string);

#ifdef __cplusplus
}
#endif

#endif
