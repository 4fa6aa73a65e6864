# SPDX-License-Identifier: Apache-2.0
# The project's public addresses: FOR THE OWNER TO FILL IN, once the pages exist and have
# been checked. An empty one is named nowhere. From here they reach the metainfo (<url> and
# the screenshot, dist/linux/CMakeLists.txt) and the package's Homepage field (debian/rules).
# The maintainer's mail address (debian/control, debian/changelog, debian/copyright) is on
# the same unchecked domain: check it too.
set(VYRN_HOMEPAGE_URL "")
# An https address of the main window's picture (dist/linux/main-window.png, which the
# package also ships in /usr/share/doc/vyrntool/).
set(VYRN_SCREENSHOT_URL "")
