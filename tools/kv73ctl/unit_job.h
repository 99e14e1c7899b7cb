// One unit on one port: a download, an upload, or both in turn (a download
// and its verification), each with its own wait for the unit's "on" button.
// Several jobs run side by side on one event loop; each has its own port,
// host and engine.
#pragma once

#include "exit_status.h"
#include "field_texts.h"
#include "platform.h"
#include "settings_image.h"
#include "unit_host.h"
#include "unit_record.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class Direction { Download, Upload };

struct UnitState {
    enum class Phase { Opening, Waiting, Transferring, Done };
    Phase phase = Phase::Opening;
    Direction direction = Direction::Download;
    bool readingBack = false; // the upload that verifies a download
    int waitedSeconds = 0;
    int done = 0;
    int total = 0;
};

struct UnitResult {
    ExitStatus status = ExitStatus::Success;
    std::string message; // plain words, UTF-8
    std::string detail;  // more lines, or empty
    double seconds = 0;
    // After an upload: what the unit holds, and the fields as the window
    // would show them.
    std::optional<kv73::SettingsImage> image;
    kv73::FieldTexts fields;
    // The transfers that the journal keeps, in the order they ended, and
    // what became of each there (filled in by the command).
    std::vector<EndedTransfer> ended;
    std::vector<JournalNote> journal;
};

class UnitJob {
public:
    // `fields` are those a download writes (a loaded profile); their port
    // name is replaced by `port` (UTF-8). `waitSeconds`: how long to wait for the
    // unit to answer the beacon, each time; empty: until interrupted.
    // `maxSeconds`: how long the job may take from its start, every step
    // together; empty: no limit.
    UnitJob(std::string port, const kv73::FieldTexts& fields, std::vector<Direction> steps,
            std::optional<int> waitSeconds, std::optional<int> maxSeconds = std::nullopt);

    void Start();
    // As Stop: the beacon stops and the port closes; the job ends at once.
    void Interrupt();

    const std::string& Port() const { return port_; }
    const UnitState& State() const { return state_; }
    bool Finished() const { return state_.phase == UnitState::Phase::Done; }
    const UnitResult& Result() const { return result_; }

    std::function<void()> changed; // the state or the result changed
    std::function<void()> ended;

private:
    using Clock = std::chrono::steady_clock;

    void Changed() const;
    void RunStep();
    void OnReport(const kv73::TransferReport& report);
    void OnClosedAfterSuccess();
    void OnWaitTick();
    void OnWaitOver();
    void OnMaxTimeOver();
    void Finish(ExitStatus status, std::string message, std::string detail = {});

    std::string port_;
    kv73::FieldTexts fields_;
    std::vector<Direction> steps_;
    std::size_t step_ = 0;
    std::optional<int> waitSeconds_;
    std::optional<int> maxSeconds_;
    std::unique_ptr<UnitHost> host_ = UnitHost::Make();
    LoopTimer waitTick_{[this] { OnWaitTick(); }};       // each second of a wait, for the progress shown
    LoopTimer waitOver_{[this] { OnWaitOver(); }};       // the end of --wait
    LoopTimer maxTimeOver_{[this] { OnMaxTimeOver(); }}; // the end of --max-time
    Clock::time_point waited_;
    Clock::time_point started_;
    UnitState state_;
    UnitResult result_;
};
