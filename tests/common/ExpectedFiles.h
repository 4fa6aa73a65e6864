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
