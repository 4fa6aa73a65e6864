// SPDX-License-Identifier: Apache-2.0
// The line under the main window's buttons about appConfig.xml: what of it is not used, and
// what becomes of a file that does not parse.
#pragma once

#include <QString>

namespace vyrn::files {
class AppConfigDocument;
}

namespace vyrn::ui {

// Empty when everything the file holds is in use.
QString fileNoticeText(const files::AppConfigDocument& file);

} // namespace vyrn::ui
