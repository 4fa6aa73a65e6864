// SPDX-License-Identifier: Apache-2.0
#include "support/ComPortNumber.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace vyrn::support {

// Reads the number out of a COM port name, builds the text shown for a port, and keeps the
// descriptions of the last listing. A listing makes each text with portDescription and hands over
// the whole map through noteDescribedPorts; describedPort then looks single ports up. The two
// share one map under a mutex, so they may be called from different threads. Its keys are compared
// exactly, so a lookup must use the spelling the listing stored.
int portNumberFromName(const std::string& name)
{
    std::string rest = name.rfind("\\\\.\\", 0) == 0 ? name.substr(4) : name;
    // "COM" and one to three digits, counted without the "\\.\" prefix; the limit also keeps the
    // number below 1000, so it cannot overflow.
    if (rest.size() < 4 || rest.size() > 6)
        return 0;
    for (int i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(rest[i])) != "COM"[i])
            return 0;
    }
    int number = 0;
    for (std::size_t i = 3; i < rest.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(rest[i])))
            return 0;
        number = number * 10 + (rest[i] - '0');
    }
    // A leading zero is refused, so "COM05" gives 0 just as "COM256" does.
    return rest[3] != '0' && number >= 1 && number <= 255 ? number : 0;
}

namespace {

std::string trimmed(std::string text)
{
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), space));
    // base() of the reverse iterator points just past the last character that is not a space, so
    // only the tail goes.
    text.erase(std::find_if_not(text.rbegin(), text.rend(), space).base(), text.end());
    return text;
}

bool containsNoCase(const std::string& text, const std::string& part)
{
    return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           })
           != text.end();
}

std::mutex g_describedMutex;
std::map<std::string, std::string> g_described;

} // namespace

std::string describedPort(const std::string& portName)
{
    const std::lock_guard<std::mutex> lock(g_describedMutex);
    const auto found = g_described.find(portName);
    // The text is copied while the lock is held, because the next listing may replace the map at
    // once.
    return found == g_described.end() ? std::string() : found->second;
}

void noteDescribedPorts(std::map<std::string, std::string> descriptions)
{
    const std::lock_guard<std::mutex> lock(g_describedMutex);
    g_described = std::move(descriptions);
}

std::string portDescription(const std::string& portName, const std::string& friendlyName,
                            const std::string& manufacturer)
{
    // Trimmed first, so that back() below sees a closing bracket. In "USB Serial Port (COM5)"
    // `open` is 16 and the size 22, so the 4 characters from 17 on, "COM5", are compared.
    std::string name = trimmed(friendlyName);
    // "USB Serial Port (COM5)": the port is named already, before the description.
    if (const std::size_t open = name.rfind('('); open != std::string::npos && name.back() == ')'
                                                  && portNumberFromName(name.substr(open + 1, name.size() - open - 2))
                                                         == portNumberFromName(portName))
        name = trimmed(name.substr(0, open));
    if (portNumberFromName(name) != 0)
        name.clear(); // only the port's name again
    const std::string maker = trimmed(manufacturer);
    // Drivers' placeholders say nothing: "(Standard port types)" and the like.
    const bool makerSays = !maker.empty() && maker.front() != '(' && !containsNoCase(name, maker);
    if (name.empty())
        return makerSays ? maker : std::string();
    return makerSays ? name + " (" + maker + ")" : name;
}

} // namespace vyrn::support
