// SPDX-License-Identifier: Apache-2.0
// The box is the system's own: the toolkit may be what failed.
#include "app/StopError.h"

#include "support/WideText.h"

#include <windows.h>

namespace vyrn::app {

void showStopBox(const std::string& text)
{
    MessageBoxW(nullptr, support::widenUtf8(text).c_str(), L"VyrnM1 Configuration Tool",
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

} // namespace vyrn::app
