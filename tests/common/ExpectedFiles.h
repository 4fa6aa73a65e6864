// SPDX-License-Identifier: Apache-2.0
// Files whose bytes are fixed: written out here by hand, never produced by the code.
#pragma once

// Setting.xml exported with the default configuration.
inline constexpr const char* kDefaultSettingXml =
    "<?xml version=\"1.0\"?>\n"
    "<Setting\n"
    "\tMAX_RANGE_IDX=\"2\"\n"
    "\tINACTIVE_FRAME_NUM=\"17\"\n"
    "\tthreshold=\"60000, 6000, 1000, 600, 550, 550, 550, 450, 400, 400, 400, 400, 400, 390, 390, 290, \" />\n";

// The header line of a recording (vyrnctl monitor --csv, the live window), without its line feed.
inline constexpr const char* kRecordingCsvHeader =
    "time,presence,nearest_gate,energy_0,energy_1,energy_2,energy_3,energy_4,energy_5,"
    "energy_6,energy_7,energy_8,energy_9,energy_10,energy_11,energy_12,energy_13,energy_14,energy_15,"
    "range_index,delay_frames,threshold_0,threshold_1,threshold_2,threshold_3,threshold_4,"
    "threshold_5,threshold_6,threshold_7,threshold_8,threshold_9,threshold_10,threshold_11,"
    "threshold_12,threshold_13,threshold_14,threshold_15";
