// SPDX-License-Identifier: Apache-2.0
// The command line as text: what Qt left of argv, each argument as the user typed it. On
// Windows argv is in the ANSI code page, which cannot spell every file name (中 in
// C:\Jürgen-中\Setting.xml), so each argument is taken from the wide command line instead.
#pragma once

#include <QStringList>

namespace vyrn::app {

// argv[1] to argv[argc - 1] as text.
QStringList argumentTexts(int argc, char** argv);

#ifdef _WIN32
// The same, given the process's wide command line: each narrow argument is matched, in
// order, with the wide one it was converted from; one with no match is taken as it is.
QStringList argumentTexts(int argc, char** argv, const wchar_t* commandLine);
#endif

} // namespace vyrn::app
