// utf8: text is UTF-8 everywhere inside the program; at the edges where Windows speaks UTF-16
// (file names, the command line, the environment, the console) it is converted here, so a name
// of any script reaches the file functions unchanged. Windows names may hold unpaired
// surrogates; they travel as WTF-8 (the same three-byte form a surrogate would have), so even
// such a name comes back to the system as it was given.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// ---- Conversion ------------------------------------------------------------------------------
// Exact both ways for every valid text. A byte that starts no valid sequence becomes U+FFFD.

std::u16string utf8_to_utf16(std::string_view text);
std::string utf8_from_utf16(std::u16string_view text);

#ifdef _WIN32
// The same for the system's wide strings (wchar_t is UTF-16 there).
std::wstring utf8_widen(std::string_view text);
std::string utf8_narrow(std::wstring_view text);
#endif

// ---- The program's edges -----------------------------------------------------------------------

// The command line as UTF-8: argv itself on Linux; on Windows the wide command line the
// system keeps, since argv holds only what the ANSI code page can spell ('?' for the rest).
std::vector<std::string> utf8_arguments(int argc, char** argv);
// The environment variable name as UTF-8; false when it is not set.
bool utf8_env(const char* name, std::string* value);
// Writes text to stream: to a Windows console as wide characters (its code page could not show
// the rest), anywhere else as the UTF-8 bytes. Flushes what the stream held before.
void utf8_print(FILE* stream, std::string_view text);
