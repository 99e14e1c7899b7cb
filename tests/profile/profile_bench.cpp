// Times LoadProfile and SaveProfile on profiles of several megabytes whose
// own keys stand after a mass of other content. Prints the figures.
#include "fake_form.h"
#include "profile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace kv73;

namespace {

constexpr std::size_t Megabytes = 8;
// 8 << 20 is 8,388,608 bytes, the amount of filler that each kind aims at.
constexpr std::size_t Size = Megabytes << 20;

std::string LongLines()
{
    std::string bytes = "[Junk]\r\n";
    // Each value is Size / 4 = 2,097,152 characters, so the cost lies in the length of the lines,
    // not in their number.
    for (int i = 0; i < 4; ++i)
        bytes += "long" + std::to_string(i) + "=" + std::string(Size / 4, 'x') + "\r\n";
    return bytes;
}

std::string ShortLines()
{
    std::string bytes = "[Junk]\r\n";
    // Stops at the first line that reaches Size, so the text runs over by less than one line.
    for (int i = 0; bytes.size() < Size; ++i)
        bytes += "key" + std::to_string(i) + "=value\r\n";
    return bytes;
}

// The same with lone CRs for line ends.
std::string ShortCrLines()
{
    std::string bytes = "[Junk]\r";
    for (int i = 0; bytes.size() < Size; ++i)
        bytes += "key" + std::to_string(i) + "=value\r";
    return bytes;
}

// Many keys in a section that the profile reads, with names as short as its own.
std::string KeysInSys()
{
    std::string bytes = "[SYS]\r\n";
    // The remainder keeps names to seven characters, "k999999" at the longest. At the present Size
    // the loop ends before the numbers start again; a larger one would give duplicate keys.
    for (int i = 0; bytes.size() < Size; ++i)
        bytes += "k" + std::to_string(i % 1000000) + "=1\r\n";
    return bytes;
}

std::string EmptyLines()
{
    // Every byte is a line of its own, which gives the highest number of lines for the size.
    return std::string(Size, '\n');
}

std::string LongHeaders()
{
    std::string bytes;
    // Each header takes 1,048,579 bytes. Seven stay below Size, so the loop makes eight.
    while (bytes.size() < Size)
        bytes += "[" + std::string(1 << 20, 's') + "]\n";
    return bytes;
}

double Milliseconds(const std::function<void()>& work)
{
    // A steady clock is not moved by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "profile-bench";
    std::filesystem::create_directories(folder);
    const std::string fresh = (folder / "fresh.sf").string();
    // A real save supplies the keys to look for, so the benchmark follows the profile format by
    // itself.
    SaveProfile(fresh, FakeForm::FreshWindow());
    std::ifstream in(fresh, std::ios::binary);
    const std::string profile{std::istreambuf_iterator<char>(in), {}};

    const struct {
        const char* name;
        std::string (*make)();
    } kinds[] = {
        {"four long lines", LongLines}, {"short key lines", ShortLines}, {"short CR lines", ShortCrLines},
        {"keys in [SYS]", KeysInSys},   {"empty lines", EmptyLines},     {"long headers", LongHeaders},
    };
    std::printf("%-16s %8s %10s %10s\n", "content", "MB", "load ms", "save ms");
    for (const auto& kind : kinds) {
        // The filler goes first and ends with a line end, so the profile's first line starts
        // cleanly, and a load has to get through the filler to reach most of its keys.
        const std::string bytes = kind.make() + profile;
        const std::string file = (folder / "big.sf").string();
        // The temporary stream closes at the end of the statement, so all bytes are handed over
        // before the load is timed.
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

        FakeForm loaded;
        const double load = Milliseconds([&] { LoadProfile(file, loaded); });
        FakeForm changed = FakeForm::FreshWindow();
        // Two values that differ from the fresh form, to give the save something to change in the
        // large file.
        changed.SetText("edt_own", "+4712345678");
        changed.SetText("edt_xjsj", "48");
        const double save = Milliseconds([&] {
            if (const auto failure = SaveProfile(file, changed))
                std::fprintf(stderr, "save failed: %s\n", FailureText(*failure).c_str());
        });
        std::printf("%-16s %8.1f %10.1f %10.1f\n", kind.name, static_cast<double>(bytes.size()) / 1048576.0, load,
                    save);
    }
    std::filesystem::remove_all(folder);
    return EXIT_SUCCESS;
}
