// SPDX-License-Identifier: Apache-2.0
// Writes vyrnctl's bash completion: the template with the option table's cases put in.
// vyrnctl-completion TEMPLATE OUTPUT
//
// In the template, a line that is only @NAME@ becomes a block at that line's indent, and
// @NAME@ inside a line becomes one line's text:
//   @VALUE_CASES@      the arms of `case $prev in`: what each option's value completes to
//   @COMMAND_PATTERN@  the command words as one case pattern
//   @COMMAND_OPTIONS@  the arms of `case $command in`: the options each command offers
#include "tools/vyrnctl/Options.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace vyrn::ctl {

namespace {

std::string join(const std::vector<std::string>& parts, const std::string& between)
{
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : between) + p;
    return out;
}

std::string offerWords(std::string_view words)
{
    return "COMPREPLY=($(compgen -W \"" + std::string(words) + "\" -- \"$cur\"))";
}

// The shell line that completes the option's value; empty when nothing is offered.
std::string valueCompletion(const OptionSpec& s)
{
    switch (s.hint) {
    case ValueHint::Text: return {};
    case ValueHint::Port: return "_vyrnctl_ports \"$cur\"";
    case ValueHint::Folder: return "_filedir -d";
    case ValueHint::File: return s.hintArg.empty() ? "_filedir" : "_filedir " + std::string(s.hintArg);
    case ValueHint::Words: {
        if (s.hintOnly.empty())
            return offerWords(s.hintArg);
        std::vector<std::string> tests;
        for (const CommandSpec& c : commandTable())
            if (s.hintOnly.has(c.command))
                tests.push_back("\" ${words[*]} \" == *\" " + std::string(c.word) + " \"*");
        return "[[ " + join(tests, " || ") + " ]] && " + offerWords(s.hintArg);
    }
    }
    return {};
}

std::vector<std::string> valueCases()
{
    // Options whose values complete alike share one arm, in the table's order.
    std::vector<std::string> actions;
    std::map<std::string, std::vector<std::string>> names;
    for (const OptionSpec& s : optionTable()) {
        if (s.value.empty())
            continue;
        const std::string action = valueCompletion(s);
        if (!names.contains(action))
            actions.push_back(action);
        names[action].push_back(std::string(s.name));
    }
    std::vector<std::string> lines;
    for (const std::string& action : actions) {
        lines.emplace_back(join(names[action], " | ") + ")");
        if (!action.empty())
            lines.emplace_back("    " + action);
        lines.emplace_back("    return");
        lines.emplace_back("    ;;");
    }
    return lines;
}

std::string commandPattern()
{
    std::vector<std::string> words;
    for (const CommandSpec& c : commandTable())
        words.emplace_back(c.word);
    return join(words, " | ");
}

std::vector<std::string> commandOptions()
{
    std::vector<std::string> top;
    for (const CommandSpec& c : commandTable())
        top.emplace_back(c.word);
    for (const OptionSpec& s : optionTable())
        if (s.commands.empty())
            top.emplace_back(s.name);
    std::vector<std::string> lines = {"\"\") options=\"" + join(top, " ") + "\" ;;"};
    for (const CommandSpec& c : commandTable()) {
        std::vector<std::string> offered;
        for (const OptionSpec& s : optionTable())
            if (s.commands.without(s.unlisted).has(c.command))
                offered.emplace_back(s.name);
        lines.push_back(std::string(c.word) + ") options=\"" + join(offered, " ") + "\" ;;");
    }
    return lines;
}

} // namespace

} // namespace vyrn::ctl

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: vyrnctl-completion TEMPLATE OUTPUT\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "vyrnctl-completion: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::map<std::string, std::vector<std::string>> blocks = {
        {"@VALUE_CASES@", vyrn::ctl::valueCases()}, {"@COMMAND_OPTIONS@", vyrn::ctl::commandOptions()}};
    const std::map<std::string, std::string> inline_ = {{"@COMMAND_PATTERN@", vyrn::ctl::commandPattern()}};
    std::ostringstream out;
    std::string line;
    std::size_t used = 0;
    while (std::getline(in, line)) {
        const std::size_t indent = line.find_first_not_of(' ');
        if (indent != std::string::npos) {
            if (const auto block = blocks.find(line.substr(indent)); block != blocks.end()) {
                for (const std::string& l : block->second)
                    out << line.substr(0, indent) << l << '\n';
                ++used;
                continue;
            }
        }
        for (const auto& [key, text] : inline_)
            if (const std::size_t at = line.find(key); at != std::string::npos) {
                line.replace(at, key.size(), text);
                ++used;
            }
        if (std::regex_search(line, std::regex("@[A-Z][A-Z_]*@"))) {
            std::fprintf(stderr, "vyrnctl-completion: unknown placeholder in: %s\n", line.c_str());
            return 1;
        }
        out << line << '\n';
    }
    if (used != blocks.size() + inline_.size()) {
        std::fprintf(stderr, "vyrnctl-completion: %s lacks a placeholder\n", argv[1]);
        return 1;
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file.flush()) {
        std::fprintf(stderr, "vyrnctl-completion: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
