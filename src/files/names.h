// Names compared the way every content name, catalogue key, font file and link
// target is: ignoring the case of the ASCII letters A-Z only, whatever the locale
// says, byte for byte otherwise.
#pragma once

// c with A-Z folded to a-z; every other byte as it is.
char FoldAsciiCase(char c);

// 1 when a and b are equal ignoring the case of A-Z only.
int NamesEqualIgnoringCase(const char *a, const char *b);
