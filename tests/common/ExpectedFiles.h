// SPDX-License-Identifier: Apache-2.0
// Files and writes whose bytes are fixed: written out here by hand, never produced by the code.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// The writes of an apply of the default configuration, in order: range index 2, 17 frames of
// delay, then gate g's threshold in the upper half with g in the lower half.
inline const std::vector<std::pair<std::uint16_t, std::uint32_t>> kDefaultApplyWrites = {
    {1, 2}, {3, 17}, {4, 0xEA600000}, {4, 0x17700001}, {4, 0x03E80002}, {4, 0x02580003}, {4, 0x02260004}, {4, 0x02260005}, {4, 0x02260006}, {4, 0x01C20007}, {4, 0x01900008}, {4, 0x01900009}, {4, 0x0190000A}, {4, 0x0190000B}, {4, 0x0190000C}, {4, 0x0186000D}, {4, 0x0186000E}, {4, 0x0122000F}};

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
