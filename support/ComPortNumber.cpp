// SPDX-License-Identifier: Apache-2.0
#include "support/ComPortNumber.h"

#include <cctype>

namespace vyrn::support {

int portNumberFromName(const std::string& name)
{
    std::string rest = name.rfind("\\\\.\\", 0) == 0 ? name.substr(4) : name;
    if (rest.size() < 4 || rest.size() > 6)
        return 0;
    for (int i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(rest[i])) != "COM"[i])
            return 0;
    }
    int number = 0;
    for (std::size_t i = 3; i < rest.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(rest[i])))
            return 0;
        number = number * 10 + (rest[i] - '0');
    }
    return rest[3] != '0' && number >= 1 && number <= 255 ? number : 0;
}

} // namespace vyrn::support
