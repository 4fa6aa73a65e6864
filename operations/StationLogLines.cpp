// SPDX-License-Identifier: Apache-2.0
#include "operations/StationLog.h"

namespace vyrn::ops {

// Splits a log's text into lines without their line feeds, skipping empty ones; text after the
// last line feed is left out.
std::vector<std::string> readLogLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace vyrn::ops
