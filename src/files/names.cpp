/*
 * Compares byte by byte with only A-Z folded, stopping at the first difference or the shared NUL.
 */
#include "files/names.h"

char FoldAsciiCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

int NamesEqualIgnoringCase(const char *a, const char *b)
{
    for (;; a++, b++) {
        if (FoldAsciiCase(*a) != FoldAsciiCase(*b)) return 0;
        if (!*a) return 1;
    }
}
