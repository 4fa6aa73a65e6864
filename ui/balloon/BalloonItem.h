// SPDX-License-Identifier: Apache-2.0
// One queued balloon message with what the layout pass measured and placed for it.
#pragma once

#include "ui/balloon/BalloonGeometry.h"

#include <cstdint>
#include <string>

namespace vyrn::ui {

struct BalloonItem
{
    std::u16string Title;
    std::u16string Text;
    std::int32_t Kind = 0;
    balloon::Size titleSize;
    balloon::Size textSize;
    balloon::Rect iconRect;
    balloon::Rect titleRect;
    balloon::Rect textRect;
    // Display time left in milliseconds; 0: run out (kept, but neither laid out nor drawn).
    std::uint32_t Remaining = 0;
};

} // namespace vyrn::ui
