// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnctl/ExitCodes.h"

#include <cstdio>

namespace vyrn::ctl {

using ops::EXIT_FAILURE_OTHER;
using ops::EXIT_NO_ANSWER;
using ops::EXIT_NO_PERMISSION;
using ops::EXIT_NO_SUCH_PORT;
using ops::EXIT_OK;
using ops::EXIT_PORT_FAILED;
using ops::EXIT_PORT_IN_USE;
using ops::EXIT_STILL_IN_CONFIG;
using ops::EXIT_VERIFY_MISMATCH;
using ops::EXIT_WRITE_REFUSED;

// Keeps the status with the lowest rank in kOrder. EXIT_NO_ANSWER (rank 5), EXIT_OK and
// EXIT_WRITE_REFUSED (rank 2) give EXIT_WRITE_REFUSED; an empty list gives EXIT_OK.
int mostSevere(const std::vector<int>& statuses)
{
    static constexpr int kOrder[] = {EXIT_VERIFY_MISMATCH, EXIT_STILL_IN_CONFIG, EXIT_WRITE_REFUSED,
                                     EXIT_PORT_FAILED, EXIT_FAILURE_OTHER, EXIT_NO_ANSWER,
                                     EXIT_PORT_IN_USE, EXIT_NO_PERMISSION, EXIT_NO_SUCH_PORT};
    const auto rank = [](int status) {
        int r = 0;
        for (const int s : kOrder) {
            if (s == status)
                return r;
            ++r;
        }
        // This is 9, one past the last listed rank.
        return r; // statuses outside the order come last
    };
    int worst = EXIT_OK;
    // EXIT_OK is not in kOrder, so it is tested by name; by rank alone an unlisted status could
    // not replace it. On equal ranks the earlier status stays.
    for (const int s : statuses)
        if (s != EXIT_OK && (worst == EXIT_OK || rank(s) < rank(worst)))
            worst = s;
    return worst;
}

// Hands `code` back so that a caller can report and return in one statement.
int fail(int code, const std::string& message)
{
    std::fprintf(stderr, "vyrnctl: %s\n", message.c_str());
    return code;
}

} // namespace vyrn::ctl
