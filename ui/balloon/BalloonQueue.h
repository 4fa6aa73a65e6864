// SPDX-License-Identifier: Apache-2.0
// The balloon's message queue: it owns its items, keeps them top first and guards them
// with one lock. The paths that empty it run on the window's thread and take no lock.
#pragma once

#include "support/Containers.h"
#include "support/Lock.h"
#include "ui/balloon/BalloonItem.h"

#include <cstdint>
#include <string_view>

namespace vyrn::ui {

class BalloonQueue
{
public:
    struct TickResult
    {
        int alive = 0;       // items with time left after the tick
        bool ranOut = false; // an item reached 0 on this tick
    };

    BalloonQueue() = default;
    ~BalloonQueue();
    BalloonQueue(const BalloonQueue&) = delete;
    BalloonQueue& operator=(const BalloonQueue&) = delete;

    // Refreshes the item with exactly this title and text (run-out ones included) or
    // queues a new one; either way it gets `kind`, `displayTime` and the top place.
    BalloonItem* Post(std::u16string_view title, std::u16string_view text, int kind,
                      std::uint32_t displayTime);
    TickResult CountDown(std::uint32_t elapsed);
    // Gives every item (run-out ones too) at least `floor` milliseconds.
    void RaiseRemainingTo(std::uint32_t floor);
    // Frees every item, then forgets them.
    void Clear();

    int Count() const;
    BalloonItem* At(int index) const;
    int AliveCount() const;

    // The layout pass holds the lock for its whole run (std::lock_guard works).
    void lock() { m_lock.Lock(); }
    void unlock() { m_lock.Unlock(); }

private:
    CPtrListCtrl m_items;
    CBaseLock m_lock;
};

} // namespace vyrn::ui
