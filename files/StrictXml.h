// SPDX-License-Identifier: Apache-2.0
// The well-formedness rules of XML 1.0 that the document reader lets pass: a repeated
// attribute, a second root element, text after the root, a character reference to a
// character XML does not allow. Setting.xml goes to modules as it stands, so a file that an
// XML parser would refuse must not be read as "the first value wins".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vyrn::files {

struct StrictXmlResult
{
    bool ok = true;
    bool overLimit = false; // well-formed as far as checked, but beyond a limit given
    std::string problem;    // what is wrong, in words without bytes from the file
    std::size_t offset = 0; // where, in bytes from the start
};

// What a file of a known format can hold at most; refused beyond it.
struct StrictXmlLimits
{
    std::size_t attributesPerElement = SIZE_MAX;
};

// Checks a UTF-8 document (an optional byte-order mark, an optional declaration naming
// UTF-8) against XML 1.0's rules of well-formedness, and beyond them refuses what a
// flat values file has no use for and a non-validating reader would read differently:
// a document type declaration, names outside ASCII, attribute names repeated in another
// letter case (names are matched without regard to case). Time grows with the text's
// length and no faster.
StrictXmlResult checkStrictXml(std::string_view text, const StrictXmlLimits& limits = {});

} // namespace vyrn::files
