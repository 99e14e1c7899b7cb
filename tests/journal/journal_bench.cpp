// Prints what the journal costs the program that writes it: the time of one
// record (each flushed to the disk), of a listing and of a prune at start,
// for journals of a day's and of half a year's use. Not a test.
#include "journal.h"

#include "journal_fixture.h"
#include "scratch_folder.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace kv73;
using namespace journal_test;

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

// `count` records, one every `apart`, ending at Moment(); the time of each.
std::vector<double> Fill(Journal& journal, int count, std::chrono::milliseconds apart)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        JournalRecord r = SampleRecord(JournalDirection::Download, JournalResult::Success, 35,
                                       Moment() - apart * (count - 1 - i));
        r.port = "/dev/ttyUSB" + std::to_string(i % 8);
        const Clock::time_point start = Clock::now();
        if (journal.Record(r).failure)
            std::fprintf(stderr, "record %d failed\n", i);
        times.push_back(Milliseconds(Clock::now() - start));
    }
    return times;
}

} // namespace

int main()
{
    std::printf("%-8s  %-26s  %-10s  %-10s  %-11s\n", "records", "one record: median/p95/max", "list", "index",
                "prune half");
    for (const int count : {100, 2000}) {
        ScratchFolder scratch;
        Journal journal(scratch.File("journal"));
        // Half a year of use: 2000 records over 180 days.
        const std::vector<double> times = Fill(journal, count, std::chrono::hours(24) * 180 / count);

        Clock::time_point start = Clock::now();
        const JournalListing listing = journal.List();
        const double list = Milliseconds(Clock::now() - start);
        const auto indexBytes = static_cast<double>(FileBytes(journal.IndexFile()).size());

        start = Clock::now();
        const Removal removal = journal.Prune(90, Moment());
        const double prune = Milliseconds(Clock::now() - start);
        if (listing.entries.size() != static_cast<std::size_t>(count) || removal.failure)
            std::fprintf(stderr, "the journal did not hold what was recorded\n");

        std::printf("%8d  %7.2f %7.2f %7.2f ms  %7.2f ms  %6.0f KiB  %8.2f ms (%zu removed)\n", count,
                    Quantile(times, 0.5), Quantile(times, 0.95), Quantile(times, 1.0), list, indexBytes / 1024, prune,
                    removal.removed);
    }
    return 0;
}
