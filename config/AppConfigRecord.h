// SPDX-License-Identifier: Apache-2.0
// The configuration record in appConfig.xml: which attributes hold which fields.
#pragma once

#include "config/RadarConfig.h"

// Reads the record from the AppConfig element of the open document; an attribute that is
// missing or not a number leaves its field as it was.
void LoadAppConfig(RadarConfig& config);
// Stores BaudRate, DetectMaxRange, InactiveTime and SensitivityLevel into the file as it is
// on disk now; everything else in it stays as it is.
bool SaveAppConfig(const RadarConfig& config);
// Stores the ten ThresholdLevel rows ("v, v, ..., " as SensitivityLevel) the same way.
// Only the calibration writes them, on the user's request.
bool SaveThresholdLevels(const std::array<GateRow, kLevelCount>& rows);
