/*
 * Reads a log into lines of time, event and key=value fields, and decodes a line's frame from hex
 * on request.
 */
#include "sim_log.h"

#include <fstream>
#include <sstream>

using namespace kv73;

Bytes LogLine::Frame() const
{
    const auto hex = fields.find("bytes");
    Bytes bytes;
    if (hex == fields.end())
        return bytes;
    // Takes two digits at a time, so "0a1F" gives 0x0A and 0x1F; an odd last digit is dropped.
    for (std::size_t i = 0; i + 1 < hex->second.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex->second.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::uint8_t LogLine::Command() const
{
    const Bytes bytes = Frame();
    // The code is the frame's second byte.
    return bytes.size() > 1 ? bytes[1] : 0;
}

std::vector<LogLine> ReadLog(const std::string& path)
{
    std::vector<LogLine> lines;
    // A file that cannot be opened yields no lines.
    std::ifstream file(path);
    std::string text;
    while (std::getline(file, text)) {
        std::istringstream words(text);
        LogLine line;
        words >> line.time >> line.event;
        for (std::string field; words >> field;) {
            const std::size_t equals = field.find('=');
            // Splits at the first '=', so a value may contain more of them; a word without one
            // becomes a key with an empty value.
            line.fields[field.substr(0, equals)] = equals == std::string::npos ? "" : field.substr(equals + 1);
        }
        lines.push_back(line);
    }
    return lines;
}
