// SPDX-License-Identifier: Apache-2.0
// The file version lives in the executable's ".vyrn_version" section, which the build
// fills with the project version; reading the file (not the running process) means the
// same call tells the version of any of the project's executables.
#include "support/FileVersion.h"

#include <cstdio>
#include <cstring>
#include <elf.h>
#include <memory>
#include <vector>

namespace {

constexpr const char* kVersionSection = ".vyrn_version";
constexpr std::size_t kMaxVersionLength = 259;

// A C stream: a C++ one would set up the standard library's locale for the one read, which
// costs start-up more than the read itself.
using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

bool readAt(std::FILE* in, std::uint64_t offset, void* out, std::size_t size)
{
    return ::fseeko(in, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(out, 1, size, in) == size;
}

std::string readSection(const std::filesystem::path& file)
{
    const File opened(std::fopen(file.c_str(), "rbe"), &std::fclose);
    std::FILE* in = opened.get();
    Elf64_Ehdr header{};
    if (!in || !readAt(in, 0, &header, sizeof header))
        return {};
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return {};

    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!readAt(in, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
        return {};
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    std::string nameTable(names.sh_size, '\0');
    if (!readAt(in, names.sh_offset, nameTable.data(), nameTable.size()))
        return {};

    for (const Elf64_Shdr& section : sections) {
        if (section.sh_name >= nameTable.size()
            || std::strcmp(nameTable.c_str() + section.sh_name, kVersionSection) != 0)
            continue;
        std::string text(std::min<std::uint64_t>(section.sh_size, kMaxVersionLength), '\0');
        if (!readAt(in, section.sh_offset, text.data(), text.size()))
            return {};
        text.resize(std::strlen(text.c_str()));
        return text;
    }
    return {};
}

} // namespace

int GetFileVersionW(const std::filesystem::path& file, std::wstring& version)
{
    version.clear();
    const std::string text = readSection(file);
    if (text.empty())
        return 0;
    version.assign(text.begin(), text.end()); // the version is plain ASCII
    return 1;
}
