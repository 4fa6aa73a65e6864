// SPDX-License-Identifier: Apache-2.0
#include "support/NarrowString.h"

#include <cstdio>

void CBaseStringA::append(const char* format, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        return;
    const std::size_t start = m_text.size();
    m_text.resize(start + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(m_text.data() + start, static_cast<std::size_t>(length) + 1, format, args);
    m_text.resize(start + static_cast<std::size_t>(length));
}

void CBaseStringA::Format(const char* format, ...)
{
    m_text.clear();
    va_list args;
    va_start(args, format);
    append(format, args);
    va_end(args);
}

void CBaseStringA::AppendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    append(format, args);
    va_end(args);
}
