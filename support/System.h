// SPDX-License-Identifier: Apache-2.0
// Small calls that differ between Linux (SystemPosix.cpp) and Windows (SystemWindows.cpp).
#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace vyrn::support {

// Creates or truncates `path` for writing bytes as they are, not inherited by programs
// this one starts; null with errno set on failure.
std::FILE* openFileForWriting(const std::filesystem::path& path);

// This computer's name (for logs); empty when unknown.
std::string hostName();

// A random UUID (version 4) in its lower-case text form, from the system's generator.
std::string randomUuid();

// How far the local time stands from UTC at `time`, in minutes (east positive).
int localUtcOffsetMinutes(std::time_t time);

// The path named by UTF-8 text (the command line, appConfig.xml, a message). Every path
// the program gets as text is made here: on Windows the narrow path constructor reads
// the ANSI code page, so "Jürgen-中" would name another file. On Linux the bytes stay.
std::filesystem::path pathFromUtf8(std::string_view text);

// The way back: a path's text in UTF-8, for messages, JSON and the narrow calls.
std::string pathText(const std::filesystem::path& path);

} // namespace vyrn::support
