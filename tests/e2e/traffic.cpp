/*
 * Builds both sides of what the end-to-end tests compare. On the expected side a form becomes an
 * image and the image becomes a download's frames; an upload's frames need no image, as they only
 * ask for blocks. On the received side UnitTraffic sorts the unit's log into beacons and requests,
 * then gives back the requests' bytes and the time between them.
 */
#include "traffic.h"

#include "form_conversion.h"
#include "memory_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

using namespace kv73;

FakeForm ChangedForm()
{
    FakeForm form = FakeForm::FreshWindow();
    int n = 0;
    for (const MapField& field : MemoryMap) {
        ++n;
        std::string value;
        // The remainder keeps a byte from 1 to its bound, never 0: with a bound of 23, n = 22
        // gives 23 and n = 23 gives 1.
        if (field.kind == FieldKind::Byte)
            value = std::to_string(1 + n % field.upperBound);
        else if (field.width == PasswordWidth)
            value = "2468";
        else if (field.width == PhoneWidth)
            value = "+47" + std::to_string(90000000 + n);
        else // Windows-1252: the Norwegian letters are single bytes
            value = "Melding " + std::to_string(n) + " \xE6\xF8\xE5 \xC6\xD8\xC5 fra enheten";
        form.SetText(field.control, value);
    }
    return form;
}

SettingsImage ImageOf(const FormFields& form)
{
    SettingsImage image;
    // FormToImage leaves bytes outside the fields alone, so they need a known value first.
    ClearImage(image);
    FormToImage(form, image);
    return image;
}

Bytes Transferred(const SettingsImage& image)
{
    return Bytes(image.begin(), image.begin() + TransferEnd);
}

void ExpectFields(const FormFields& shown, const FormFields& expected)
{
    for (const MapField& field : MemoryMap)
        EXPECT_EQ(shown.Text(field.control), expected.Text(field.control)) << field.control;
}

std::vector<Bytes> DownloadFrames(const SettingsImage& image)
{
    std::vector<Bytes> requests;
    for (int page = 0; page < TransferEnd; page += PageSize) {
        // Each page is prepared before its four blocks are written, so 7 pages make 35 requests.
        requests.push_back(ShortRequest(CMD_PREPARE_PAGE, static_cast<std::uint16_t>(page)));
        for (int block = page; block < page + PageSize; block += BlockSize) {
            requests.push_back(EncodeFrame(CMD_WRITE_BLOCK, static_cast<std::uint16_t>(block),
                                           std::span(image).subspan(block, BlockSize)));
        }
    }
    return requests;
}

std::vector<Bytes> UploadFrames()
{
    std::vector<Bytes> requests;
    for (int block = 0; block < TransferEnd; block += BlockSize)
        requests.push_back(ShortRequest(CMD_READ_BLOCK, static_cast<std::uint16_t>(block)));
    return requests;
}

namespace {

std::string Outline(const Bytes& request)
{
    // Bytes 1, 3 and 4 are read below, so a cut-off frame must leave here.
    if (request.size() < ShortRequestLength)
        return "short frame";
    const char* name = request[1] == CMD_PREPARE_PAGE  ? "prepare"
                       : request[1] == CMD_WRITE_BLOCK ? "write"
                       : request[1] == CMD_READ_BLOCK  ? "read"
                                                       : "other";
    char text[32];
    std::snprintf(text, sizeof text, "%s %02X%02X", name, request[3], request[4]);
    return text;
}

} // namespace

std::vector<std::string> Outlines(const std::vector<Bytes>& requests)
{
    std::vector<std::string> outlines;
    std::transform(requests.begin(), requests.end(), std::back_inserter(outlines), Outline);
    return outlines;
}

UnitTraffic::UnitTraffic(const std::vector<LogLine>& log)
{
    for (const LogLine& line : log) {
        if (line.event != "rx")
            continue;
        // A connect frame whose line has no "connect" entry goes into neither list.
        if (line.Command() != CMD_CONNECT)
            requests.push_back(line);
        else if (line.Has("connect"))
            beacons.push_back(line);
    }
}

std::vector<Bytes> UnitTraffic::RequestBytes() const
{
    std::vector<Bytes> bytes;
    for (const LogLine& line : requests)
        bytes.push_back(line.Frame());
    return bytes;
}

long long UnitTraffic::Gap(std::size_t request) const
{
    // The index counts from 0 and names the later request; 0 throws, as nothing precedes it. When
    // the sixth request is sent twice, Gap(6) is the time between its two sends.
    return requests.at(request).time - requests.at(request - 1).time;
}
