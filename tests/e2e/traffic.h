// What the end-to-end tests compare: settings forms, the images they make,
// the requests a transfer must send, and the unit's log read as traffic.
#pragma once

#include "fake_form.h"
#include "frame.h"
#include "settings_image.h"
#include "sim_log.h"

#include <string>
#include <vector>

// Every setting with a value other than its start value, each page of the
// memory touched, written as the window shows it after an upload.
FakeForm ChangedForm();

kv73::SettingsImage ImageOf(const kv73::FormFields& form);
// The bytes a transfer moves: the image's first TransferEnd.
kv73::Bytes Transferred(const kv73::SettingsImage& image);

void ExpectFields(const kv73::FormFields& shown, const kv73::FormFields& expected);

std::vector<kv73::Bytes> DownloadFrames(const kv73::SettingsImage& image);
std::vector<kv73::Bytes> UploadFrames();

// "prepare 0200", "write 0D80", "read 0080": enough to tell requests apart
// in a failure message.
std::vector<std::string> Outlines(const std::vector<kv73::Bytes>& requests);

// The unit's log split into the beacons it answered and the requests it
// received (answered or not), in order.
struct UnitTraffic {
    std::vector<LogLine> beacons;
    std::vector<LogLine> requests;

    explicit UnitTraffic(const std::vector<LogLine>& log);
    std::vector<kv73::Bytes> RequestBytes() const;
    long long Gap(std::size_t request) const;
};
