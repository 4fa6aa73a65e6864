// SPDX-License-Identifier: Apache-2.0
// The balloon's shape as a QRegion: the scan's batches, each made a region and united.
#pragma once

#include "ui/balloon/RegionScan.h"

#include <QRegion>
#include <optional>

struct KBitmap;

namespace vyrn::ui {

// Null when there is no image.
std::optional<QRegion> RegionFromImage(const KBitmap* image);
// One batch as one region. Rows with the same runs are joined into bands, as a region
// stores them.
QRegion regionFromRects(const balloon::RegionRects& batch);

} // namespace vyrn::ui
