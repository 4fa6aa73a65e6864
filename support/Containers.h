// SPDX-License-Identifier: Apache-2.0
// Kelto_Common's pointer containers: they never free what they hold.
#pragma once

#include <vector>

class CPtrSequence
{
public:
    virtual ~CPtrSequence() = default;
    // Inserts `item` before `position`; -1 (or past the end) appends. Returns its index.
    virtual int Add(void* item, int position = -1);
    virtual void* GetAt(int index) const;
    virtual void RemoveAll();
    // Moves `count` items starting at `index` so that they start at `position`.
    virtual void Move(int index, int count, int position);
    virtual int GetCount() const;

private:
    std::vector<void*> m_items;
};

class CPtrListCtrl : public CPtrSequence
{};
class CPtrArrayCtrl : public CPtrSequence
{};
