// SPDX-License-Identifier: Apache-2.0
// Kelto_Common's debug output.
#pragma once

#include "support/PrintfLike.h"

enum DbgLevel {
    DBG_INFO = 0,
    DBG_WARNING = 1,
    DBG_ERROR = 2
};
// One line on standard error with its level. A trailing "\r\n" or "\n" is not doubled.
void DbgOutputA(int level, const char* format, ...) KELTO_PRINTF_LIKE(2, 3);
