// win_transfer_bench: one download and one upload through the Windows host
// under Wine, against kv73sim paced at 38400 baud. Prints the time each took
// from the button to the success box; scripts/windows.sh sets them against
// the wire time from kv73sim's log. Not a test.
//
//   win_transfer_bench PORT
#include "console_host.h"

#include <chrono>
#include <cstdio>
#include <string>

using namespace kv73;

namespace {

double TimeTransfer(ConsoleHost& host, void (TransferEngine::*start)(), const char* message)
{
    const auto begin = std::chrono::steady_clock::now();
    (host.Engine().*start)();
    if (!host.RunUntil([&] { return !host.messages.empty(); }) || host.messages.back() != message) {
        std::printf("%s did not succeed: %s\n", message, host.status.c_str());
        return -1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    host.RunUntil([&] { return !host.PortOpen(); });
    host.messages.clear();
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: win_transfer_bench PORT\n");
        return 2;
    }
    ConsoleHost host;
    host.form.SetText("cbox_com", argv[1]);
    const double down = TimeTransfer(host, &TransferEngine::btn_downClick, MessageDownloadSuccess);
    const double up = TimeTransfer(host, &TransferEngine::btn_loadClick, MessageUploadSuccess);
    std::printf("download %.3f s, upload %.3f s (button to success box)\n", down, up);
    return down > 0 && up > 0 ? 0 : 1;
}
