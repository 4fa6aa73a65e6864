// SPDX-License-Identifier: Apache-2.0
#include "app/Arguments.h"

namespace vyrn::app {

// Decodes every argument after the program name with Qt's local 8-bit decoding, keeping their
// order.
QStringList argumentTexts(int argc, char** argv)
{
    QStringList texts;
    for (int i = 1; i < argc; ++i)
        texts.push_back(QString::fromLocal8Bit(argv[i]));
    return texts;
}

} // namespace vyrn::app
