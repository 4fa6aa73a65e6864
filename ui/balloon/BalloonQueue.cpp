// SPDX-License-Identifier: Apache-2.0
#include "ui/balloon/BalloonQueue.h"

#include <mutex>

namespace vyrn::ui {

namespace {
// Keeps the messages as heap items in a pointer list, newest or last refreshed first, each with
// its remaining milliseconds. An item that runs out stays in the list with 0 left, so posting the
// same message again can revive it; only Clear removes items. Post, CountDown and RaiseRemainingTo
// take the lock themselves, while Count, At and AliveCount do not, so a caller that holds it can
// use them.
constexpr int kTop = 0;
}

BalloonQueue::~BalloonQueue()
{
    Clear();
}

BalloonItem* BalloonQueue::Post(std::u16string_view title, std::u16string_view text, int kind,
                                std::uint32_t displayTime)
{
    std::lock_guard guard(*this);
    for (int i = 0; i < m_items.GetCount(); ++i) {
        auto* item = static_cast<BalloonItem*>(m_items.GetAt(i));
        if (item->Title == title && item->Text == text) {
            item->Kind = kind;
            item->Remaining = displayTime;
            m_items.Move(i, 1, kTop);
            // Returning at once matters, as the move has changed the order the loop was walking.
            return item;
        }
    }
    auto* item = new BalloonItem;
    item->Title = title;
    item->Text = text;
    item->Kind = kind;
    item->Remaining = displayTime;
    m_items.Add(item, kTop);
    return item;
}

BalloonQueue::TickResult BalloonQueue::CountDown(std::uint32_t elapsed)
{
    std::lock_guard guard(*this);
    TickResult result;
    for (int i = 0; i < m_items.GetCount(); ++i) {
        auto* item = static_cast<BalloonItem*>(m_items.GetAt(i));
        // The strict comparison keeps the unsigned subtraction from wrapping: at 500 left, a tick
        // of 500 goes to the next branch and sets 0.
        if (item->Remaining > elapsed) {
            item->Remaining -= elapsed;
            ++result.alive;
        } else if (item->Remaining != 0) {
            item->Remaining = 0;
            result.ranOut = true;
        }
    }
    return result;
}

void BalloonQueue::RaiseRemainingTo(std::uint32_t floor)
{
    std::lock_guard guard(*this);
    for (int i = 0; i < m_items.GetCount(); ++i) {
        auto* item = static_cast<BalloonItem*>(m_items.GetAt(i));
        if (item->Remaining < floor)
            item->Remaining = floor;
    }
}

void BalloonQueue::Clear()
{
    for (int i = 0; i < m_items.GetCount(); ++i)
        delete static_cast<BalloonItem*>(m_items.GetAt(i));
    // The list holds plain pointers, which would dangle if they stayed after the deletes.
    m_items.RemoveAll();
}

int BalloonQueue::Count() const
{
    return m_items.GetCount();
}

BalloonItem* BalloonQueue::At(int index) const
{
    return static_cast<BalloonItem*>(m_items.GetAt(index));
}

int BalloonQueue::AliveCount() const
{
    int alive = 0;
    for (int i = 0; i < m_items.GetCount(); ++i)
        alive += At(i)->Remaining != 0 ? 1 : 0;
    return alive;
}

} // namespace vyrn::ui
