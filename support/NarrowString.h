// SPDX-License-Identifier: Apache-2.0
// Kelto_Common's narrow string, formatted printf-style.
#pragma once

#include "support/PrintfLike.h"

#include <cstdarg>
#include <string>

class CBaseStringA
{
public:
    void Format(const char* format, ...) KELTO_PRINTF_LIKE(2, 3);
    void AppendFormat(const char* format, ...) KELTO_PRINTF_LIKE(2, 3);
    const char* GetString() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }

private:
    void append(const char* format, va_list args);
    std::string m_text;
};
