// SPDX-License-Identifier: Apache-2.0
// appConfig.xml as anyone may have edited it: open, load, save, then open, load and
// save again. After the first save the values read and the bytes written no longer
// change; a file that did not parse is not used and is kept whole beside it as ".damaged";
// values are within their keys' ranges; a save writes no more than a fixed multiple of what
// was read.
#include "config/AppConfigRecord.h"
#include "files/AppConfigFile.h"
#include "files/XmlParser.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

using vyrn::config::LoadAppConfig;
using vyrn::config::RadarConfig;
using vyrn::config::SaveAppConfig;
using vyrn::config::kDelayMaxSeconds;
using vyrn::config::kDelayMinSeconds;
using vyrn::config::kLevelCount;
using vyrn::files::AppConfigDocument;
using vyrn::files::XMLParser;
using vyrn::files::kMaxElementDepth;

namespace fs = std::filesystem;

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_app_config: %s\n", what);
        std::abort();
    }
}

// One folder for the whole run, removed when the process ends normally.
struct Folder
{
    fs::path path;
    Folder()
    {
        // Memory-backed where there is one: every save syncs the file to the disk.
        std::error_code error;
        const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "fuzz_app_config.XXXXXX").string();
        check(mkdtemp(pattern.data()) != nullptr, "cannot make a temporary folder");
        path = pattern;
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const fs::path& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    check(static_cast<bool>(out), "cannot write the input file");
}

bool sameValues(const RadarConfig& a, const RadarConfig& b)
{
    return a.BaudRate == b.BaudRate && a.DetectGateDistance == b.DetectGateDistance && a.DetectMaxRange == b.DetectMaxRange && a.InactiveTime == b.InactiveTime && a.SensitivityLMHLevel == b.SensitivityLMHLevel && a.SensitivityLevel == b.SensitivityLevel && a.ThresholdLevel == b.ThresholdLevel;
}

RadarConfig openAndLoad(const fs::path& file, std::optional<AppConfigDocument>& document)
{
    document.emplace(file);
    RadarConfig config;
    LoadAppConfig(*document, config);
    return config;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Folder folder;
    const fs::path file = folder.path / "appConfig.xml";
    fs::path backup = file;
    backup += ".damaged";
    std::error_code ignored;
    fs::remove(backup, ignored);
    writeAll(file, data, size);

    XMLParser probe;
    const bool parsesWhole = probe.Load(data, size, XMLParser::Keep::HandWritten).complete;
    // Nothing but white space after a byte-order mark counts as no file: nothing to keep.
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const bool blank = text.find_first_not_of(" \t\r\n") == std::string_view::npos;

    std::optional<AppConfigDocument> document;
    const RadarConfig first = openAndLoad(file, document);
    for (std::int32_t level : first.SensitivityLevel)
        check(level >= 0 && level < kLevelCount, "a sensitivity level outside the table");
    check(first.InactiveTime >= kDelayMinSeconds && first.InactiveTime <= kDelayMaxSeconds, "a delay outside its range");
    if (!parsesWhole && !blank)
        check(sameValues(first, RadarConfig{}) && document->damage().any(), "a file that did not parse was used");
    if (!SaveAppConfig(*document, first)) {
        // Only a save larger than the program reads back is not written.
        check(document->writeStatus().error == EFBIG, "first save failed");
        check(readAll(file) == std::string(reinterpret_cast<const char*>(data), size), "a save not written changed the file");
        return 0;
    }
    const std::string firstBytes = readAll(file);
    if (blank)
        check(!fs::exists(backup), "a backup of a blank file");
    else if (!parsesWhole)
        check(readAll(backup) == std::string(reinterpret_cast<const char*>(data), size),
              "a file that did not parse was not kept whole");
    else
        check(!fs::exists(backup), "a backup of a file that parsed");

    // Each byte read may become a line indented to the deepest level, opened and closed;
    // beyond that a save grew faster than the file (a deep tree indented on every line).
    check(firstBytes.size() <= (2 * kMaxElementDepth + 8) * size + 1024, "the save grew faster than the file");

    const bool backupKept = fs::exists(backup);
    const std::string backupBytes = readAll(backup);

    XMLParser reread;
    check(reread.Load(firstBytes.data(), firstBytes.size()).complete, "the saved file does not parse");

    // What the first save wrote reads back to what was saved; the range only to the
    // six decimals it is written with.
    const RadarConfig second = openAndLoad(file, document);
    check(second.BaudRate == first.BaudRate && second.InactiveTime == first.InactiveTime && second.SensitivityLevel == first.SensitivityLevel && second.DetectGateDistance == first.DetectGateDistance && second.SensitivityLMHLevel == first.SensitivityLMHLevel && second.ThresholdLevel == first.ThresholdLevel,
          "values changed through the first save");
    check(std::fabs(second.DetectMaxRange - first.DetectMaxRange) <= 5e-7 * (1 + 1e-9) || std::fabs(second.DetectMaxRange - first.DetectMaxRange) <= std::fabs(first.DetectMaxRange) * 1e-15,
          "the range moved by more than its last written decimal");

    check(SaveAppConfig(*document, second), "second save failed");
    check(readAll(file) == firstBytes, "bytes changed on the second save");
    const RadarConfig third = openAndLoad(file, document);
    check(sameValues(third, second), "values changed after the first save");
    check(fs::exists(backup) == backupKept && readAll(backup) == backupBytes, "the backup changed after the first save");
    return 0;
}
