// SPDX-License-Identifier: Apache-2.0
// Kelto_Common's file version: the text a build stamped into an executable.
#pragma once

#include <filesystem>
#include <string>

// The version text a build stamped into the executable (see vyrn_stamp_version).
// Nonzero on success; `version` is left empty otherwise.
int GetFileVersionW(const std::filesystem::path& file, std::wstring& version);
