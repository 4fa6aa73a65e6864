// SPDX-License-Identifier: Apache-2.0
// A build without PostgreSQL's client library: every call says so.
#include "operations/PlantDatabase.h"

namespace vyrn::ops {

// Defined empty because no connection can exist in this build.
struct PlantDatabase::Connection
{
};

PlantDatabase::PlantDatabase() = default;
PlantDatabase::~PlantDatabase() = default;

// The address is ignored. The message is written through error without a check, so callers must
// pass a valid pointer, here and in the calls below.
PlantDatabase::Connect PlantDatabase::connect(const DatabaseAddress&, std::string* error)
{
    *error = "this build has no PostgreSQL client";
    return Connect::Unsupported;
}

bool PlantDatabase::connected() const
{
    return false;
}

void PlantDatabase::disconnect() {}

bool PlantDatabase::checkTable(bool, std::string* error)
{
    *error = "this build has no PostgreSQL client";
    return false;
}

// Lost is returned even for an empty batch, and the list of kept records stays as the caller
// passed it.
PlantDatabase::Insert PlantDatabase::insert(const std::vector<UploadRecord>&, std::vector<KeptRecord>*,
                                            std::string* error)
{
    *error = "this build has no PostgreSQL client";
    return Insert::Lost;
}

// Neither the groups nor the count is written.
bool PlantDatabase::report(const ReportFilter&, std::vector<ReportGroup>*, std::int64_t*, std::string* error)
{
    *error = "this build has no PostgreSQL client";
    return false;
}

} // namespace vyrn::ops
