// SPDX-License-Identifier: Apache-2.0
#include "support/Containers.h"

#include <algorithm>

// Keeps an ordered list of untyped pointers in a vector. Positions outside the list are tolerated:
// Add appends, GetAt gives null and Move does nothing for a bad range.
int CPtrSequence::Add(void* item, int position)
{
    if (position < 0 || position > GetCount())
        position = GetCount();
    m_items.insert(m_items.begin() + position, item);
    return position;
}

void* CPtrSequence::GetAt(int index) const
{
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
    // `position` counts in the list without the moved items: for a, b, c, d, Move(0, 2, 1) leaves
    // c, d and gives c, a, b, d.
    position = std::clamp(position, 0, static_cast<int>(m_items.size()));
    m_items.insert(m_items.begin() + position, moved.begin(), moved.end());
}

int CPtrSequence::GetCount() const
{
    return static_cast<int>(m_items.size());
}
