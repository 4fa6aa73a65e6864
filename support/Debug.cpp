// SPDX-License-Identifier: Apache-2.0
#include "support/Debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Formats a message into a fixed buffer and prints it as one line; text beyond 1023 bytes is cut
// off.
void DbgOutputA(int level, const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::size_t length = std::strlen(line);
    // Removes every trailing line end, not just one.
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
        line[--length] = '\0';
    std::fprintf(stderr, "[vyrn:%d] %s\n", level, line);
}
