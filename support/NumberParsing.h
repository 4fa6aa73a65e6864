// SPDX-License-Identifier: Apache-2.0
// Kelto_Common's numbers: one number or a list of them read from text, and a fixed-point
// number written, with "." as the decimal point whatever the locale.
#pragma once

#include <string>

enum ValueKind {
    VK_INT32 = 5,
    VK_DOUBLE = 10
};
enum {
    PARSE_SKIP_EMPTY = 1
};

// One number from `text` (`length` bytes, -1: up to the terminating zero) into *dest,
// read as `kind`. The whole text, white space around it aside, must be the number;
// otherwise, and for a 32-bit value out of range, *dest is left as it was and 0 is
// returned. "." is the decimal point whatever the locale.
int DigtalStringToValue(const char* text, int length, void* dest, int kind);

// Up to `count` numbers from a list separated by any character of `separators`.
// Entry i goes to dest[i]; an entry that is not a number leaves dest[i] unchanged but
// keeps its place. With PARSE_SKIP_EMPTY empty entries take no place, so "4, 4, "
// holds two values. Entries past `count` are ignored. Returns how many were stored;
// a null text stores nothing.
int ParseDigitalArrayValue(const char* text, int length, const char* separators,
                           int separatorsLength, int flags, int kind, void* dest, int count);

// printf's "%.*f" of `value`, with "." as the decimal point whatever the process locale
// (a desktop in a comma locale must change neither what is shown nor what is written).
std::string FormatFixed(double value, int decimals);
