// SPDX-License-Identifier: Apache-2.0
// The plant's database: its address from the command line, database init, and report.
#include "tools/vyrnctl/Commands.h"

#include "operations/PlantDatabase.h"
#include "support/SafeFile.h"
#include "support/System.h"
#include "support/Text.h"
#include "tools/vyrnctl/ExitCodes.h"
#include "tools/vyrnctl/ReportPage.h"

#include <cstdio>

namespace vyrn::ctl {

using ops::DatabaseAddress;
using ops::EXIT_FAILURE_OTHER;
using ops::EXIT_FILE_NOT_WRITTEN;
using ops::EXIT_OK;
using ops::EXIT_USAGE;
using ops::PlantDatabase;
using support::pathFromUtf8;

int databaseFromOptions(const Options& o, std::optional<DatabaseAddress>& address)
{
    // Cleared before anything can fail, so a caller that reuses its variable never keeps an
    // earlier address beside an error status.
    address.reset();
    if (o.databaseUrl.empty())
        return EXIT_OK;
    std::string error;
    // Parsed into a local that is moved to the caller only at the end; an unreadable password file
    // therefore leaves `address` empty.
    std::optional<DatabaseAddress> parsed = ops::parseDatabaseUrl(o.databaseUrl, &error);
    if (!parsed)
        return fail(EXIT_USAGE, error);
    if (!o.passwordFile.empty()) {
        std::string text;
        if (const support::FileStatus read = support::readRegularFile(pathFromUtf8(o.passwordFile), text, 4096);
            !read.ok())
            return fail(EXIT_USAGE, "cannot read the password file " + o.passwordFile + ": " + read.cause());
        // Only the first line counts. Without a newline, find returns npos and substr takes the
        // whole text; an empty file gives an empty password. The result replaces whatever password
        // the parsed address held.
        parsed->password = std::string(support::trimmed(text.substr(0, text.find('\n'))));
    }
    address = std::move(parsed);
    return EXIT_OK;
}

namespace {

// Connected, or the exit status with the cause said.
int connectTo(const Options& o, PlantDatabase& database)
{
    std::optional<DatabaseAddress> address;
    if (const int status = databaseFromOptions(o, address); status != EXIT_OK)
        return status;
    std::string error;
    // A refused login and an unreachable server end with the same exit status; only the message
    // tells them apart. Unreachable and Unsupported leave the switch for the shared message below
    // it.
    switch (database.connect(*address, &error)) {
    case PlantDatabase::Connect::Connected: return EXIT_OK;
    case PlantDatabase::Connect::LoginRefused: return fail(EXIT_FAILURE_OTHER, "database refused login: " + error);
    case PlantDatabase::Connect::Unreachable:
    case PlantDatabase::Connect::Unsupported: break;
    }
    return fail(EXIT_FAILURE_OTHER, "database not reached: " + error);
}

} // namespace

int runDatabaseInit(const Options& o)
{
    PlantDatabase database;
    if (const int status = connectTo(o, database); status != EXIT_OK)
        return status;
    std::string error;
    // The flag is true here and false in runReport, which otherwise makes the same call.
    if (!database.checkTable(true, &error))
        return fail(EXIT_FAILURE_OTHER, error);
    // Prints the address as it was typed, so a password taken from the password file is not part
    // of the output.
    std::printf("the table station_records is ready in %s\n", o.databaseUrl.c_str());
    return EXIT_OK;
}

int runReport(const Options& o)
{
    PlantDatabase database;
    if (const int status = connectTo(o, database); status != EXIT_OK)
        return status;
    std::string error;
    if (!database.checkTable(false, &error))
        return fail(EXIT_FAILURE_OTHER, error);
    ops::ReportFilter filter;
    filter.batch = o.batch;
    filter.since = o.since;
    std::vector<ops::ReportGroup> groups;
    std::int64_t modules = 0;
    if (!database.report(filter, &groups, &modules, &error))
        return fail(EXIT_FAILURE_OTHER, "the report failed: " + error);
    // The page, the JSON output and the text are all made from this one object, so they show the
    // same figures.
    const nlohmann::ordered_json report = reportJson(groups, modules, filter);
    if (!o.htmlPath.empty()) {
        // The page is written before anything goes to standard output: when it fails, the command
        // ends with EXIT_FILE_NOT_WRITTEN and prints no report.
        if (const support::FileStatus written = support::replaceFileSafely(pathFromUtf8(o.htmlPath), reportPage(report));
            !written.ok())
            return fail(EXIT_FILE_NOT_WRITTEN, "cannot write " + o.htmlPath + ": " + written.cause());
    }
    // Both strings are temporaries that live until fputs returns, so c_str() stays valid for the
    // call. dump adds no final newline, hence the one appended.
    std::fputs(o.json ? (report.dump(2) + "\n").c_str() : reportText(report).c_str(), stdout);
    return EXIT_OK;
}

} // namespace vyrn::ctl
