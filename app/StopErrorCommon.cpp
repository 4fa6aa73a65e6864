// SPDX-License-Identifier: Apache-2.0
#include "app/StopError.h"

#include "support/LogFile.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace vyrn::app {

namespace {

// Sends Qt's messages to standard error and leads both fatal ones and uncaught exceptions through
// sayStopError, which writes, finishes the log and only then shows the box. Both hooks then leave
// by _Exit, so no destructors or exit handlers run. They take effect once catchStopErrors has
// installed them.
void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray line = qFormatLogMessage(type, context, message).toUtf8();
    if (type == QtFatalMsg) {
        sayStopError(line.toStdString());
        std::_Exit(EXIT_FAILURE);
    }
    std::fprintf(stderr, "%s\n", line.constData());
}

void onTerminate()
{
    std::string text = "vyrntool: stopped by an error nothing caught";
    // Null when terminate was called with no exception in flight; the text then goes out without a
    // cause.
    if (const std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& caught) {
            text += std::string(": ") + caught.what();
        } catch (...) {
        }
    }
    sayStopError(text);
    std::_Exit(EXIT_FAILURE);
}

} // namespace

void sayStopError(const std::string& text)
{
    std::fputs(text.c_str(), stderr);
    if (text.empty() || text.back() != '\n')
        std::fputc('\n', stderr);
    std::fflush(stderr);
    // The program ends at once after the box: the log must have the line first.
    support::finishStandardErrorLog();
    showStopBox(text);
}

void catchStopErrors()
{
    qInstallMessageHandler(onMessage);
    std::set_terminate(onTerminate);
}

} // namespace vyrn::app
