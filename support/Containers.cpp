// SPDX-License-Identifier: Apache-2.0
#include "support/KeltoCommon.h"

#include <algorithm>
#include <cstdio>

// ---- CBaseStringA --------------------------------------------------------------------

void CBaseStringA::append(const char* format, va_list args)
{
    // Formatting uses up a va_list, so the measuring pass works on a copy and `args` stays fresh
    // for the real one.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        return;
    const std::size_t start = m_text.size();
    // The extra byte takes the terminating zero that vsnprintf writes, and the last resize drops
    // it. Adding "42" to "ab" goes from 2 to 5 to 4 bytes.
    m_text.resize(start + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(m_text.data() + start, static_cast<std::size_t>(length) + 1, format, args);
    m_text.resize(start + static_cast<std::size_t>(length));
}

void CBaseStringA::Format(const char* format, ...)
{
    // The arguments must not point into this string's own text, which is cleared before they are
    // read.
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

// ---- CPtrSequence ----------------------------------------------------------------------

int CPtrSequence::Add(void* item, int position)
{
    if (position < 0 || position > GetCount())
        position = GetCount();
    m_items.insert(m_items.begin() + position, item);
    return position;
}

void* CPtrSequence::GetAt(int index) const
{
    // A stored null and a bad index look the same to the caller.
    return index >= 0 && index < GetCount() ? m_items[static_cast<std::size_t>(index)] : nullptr;
}

void CPtrSequence::RemoveAll()
{
    m_items.clear();
}

void CPtrSequence::Move(int index, int count, int position)
{
    const int size = GetCount();
    if (index < 0 || count <= 0 || index + count > size)
        return;
    std::vector<void*> moved(m_items.begin() + index, m_items.begin() + index + count);
    m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    // `position` counts in the list that is left after the removal. Moving 2 items from index 0 to
    // position 1 in a, b, c, d leaves c, d and then gives c, a, b, d.
    position = std::clamp(position, 0, static_cast<int>(m_items.size()));
    m_items.insert(m_items.begin() + position, moved.begin(), moved.end());
}

int CPtrSequence::GetCount() const
{
    return static_cast<int>(m_items.size());
}

// ---- bitmap ------------------------------------------------------------------------------

HKBITMAP CreateHBitmap(void** bits, int width, int height, int bitsPerPixel, void*, std::uint32_t)
{
    // Set first, so a refused size leaves no stale pointer behind.
    if (bits)
        *bits = nullptr;
    if (bitsPerPixel != 24 || width < 1 || height < 1 || width > 32767 || height > 32767)
        return nullptr;
    auto* bitmap = new KBitmap;
    bitmap->width = width;
    bitmap->height = height;
    // Rounds the row up to a multiple of 4: width 5 needs 15 bytes and gets 16, width 4 stays at
    // 12.
    bitmap->bytesPerLine = (width * 3 + 3) & ~3;
    // Widened before multiplying, since the largest size allowed exceeds a 32-bit int.
    bitmap->pixels.assign(static_cast<std::size_t>(bitmap->bytesPerLine) * height, 0);
    // The pixels belong to the bitmap, so this pointer ends with DeleteHBitmap.
    if (bits)
        *bits = bitmap->pixels.data();
    return bitmap;
}

void DeleteHBitmap(HKBITMAP bitmap)
{
    delete bitmap;
}
