// SPDX-License-Identifier: Apache-2.0
// Small calls that differ between Linux (System.cpp) and Windows (SystemWin32.cpp).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace vyrn::support {

// Creates or truncates `path` for writing bytes as they are, not inherited by programs
// this one starts; null with errno set on failure.
std::FILE* OpenFileForWriting(const std::filesystem::path& path);

// This computer's name (for logs); empty when unknown.
std::string HostName();

// A path's text in UTF-8, for messages.
std::string PathText(const std::filesystem::path& path);

} // namespace vyrn::support
