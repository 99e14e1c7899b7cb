/*
 * Ports are compared by the device that PortDevice finds for a name, not by spelling. PortList
 * merges the box's own items and the found ports by that device, and PortTip looks up a
 * description by it.
 */
#include "port_list.h"

#include "window_layout.h"
#include "windows1252.h"

#include <algorithm>

namespace kv73 {

namespace {

std::string DeviceOf(std::u16string_view name, PortSystem system)
{
    return PortDevice(Utf16ToUtf8(name), system);
}

} // namespace

std::vector<PortItem> PortList(const std::vector<PortItem>& found, PortSystem system)
{
    std::vector<PortItem> list;
    // Runs parallel to `list`: entry i is the device of list[i], so both have to grow together.
    std::vector<std::string> devices;
    const auto add = [&](const PortItem& item) {
        std::string device = DeviceOf(item.name, system);
        // A name that gives no device is left out of the list.
        if (device.empty())
            return;
        const auto same = std::find(devices.begin(), devices.end(), device);
        if (same == devices.end()) {
            devices.push_back(std::move(device));
            list.push_back(item);
        } else if (PortItem& listed = list[static_cast<std::size_t>(same - devices.begin())];
                   listed.description.empty()) {
            // The first description that is not empty stays. The own item "com3" starts without
            // one, takes that of a found "COM3", and keeps it against later ports of the same
            // device.
            listed.description = item.description;
        }
    };
    for (const std::string_view own : PortItems())
        add({Utf8ToUtf16(own), {}});
    for (const PortItem& port : found)
        add(port);
    return list;
}

std::u16string PortTip(std::u16string_view text, const std::vector<PortItem>& list, PortSystem system)
{
    const std::string device = DeviceOf(text, system);
    if (device.empty())
        return {};
    std::u16string tip = Utf8ToUtf16(device);
    const auto listed = std::find_if(list.begin(), list.end(),
                                     [&](const PortItem& item) { return DeviceOf(item.name, system) == device; });
    if (listed != list.end() && !listed->description.empty())
        tip += u"\n" + listed->description;
    return tip;
}

} // namespace kv73
