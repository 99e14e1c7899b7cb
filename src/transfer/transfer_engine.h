// The transfer engine: starts a download or an upload, calls the unit with the
// connect beacon, takes in received chunks, resends unanswered requests, and
// steers each transfer by the code, status and address of every verified reply
// that answers the request outstanding.
//
// Every handler runs on the host's event thread. Handlers may re-enter one
// another through TransferHost::ProcessPendingEvents and ShowMessage; the
// receiver never nests: a chunk that arrives meanwhile is queued and taken in
// order once the current one is done.
#pragma once

#include "download_refusal.h"
#include "form_fields.h"
#include "frame.h"
#include "frame_receiver.h"
#include "resend_memory.h"
#include "settings_image.h"
#include "transfer_host.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv73 {

inline constexpr const char* StatusUploading = "UpLoading....";
inline constexpr const char* StatusConnecting = "Connecting device....";
inline constexpr const char* StatusComError = "Com Is Error";
inline constexpr const char* StatusComClose = "Com Is Close";
inline constexpr const char* MessageDownloadSuccess = "DownLoad Success";
inline constexpr const char* MessageUploadSuccess = "UpLoad Success";
inline constexpr const char* MessageOverTime = "Command Over Time";

inline constexpr int BlocksPerPage = PageSize / BlockSize;
inline constexpr int DownloadRequests = PageCount * (1 + BlocksPerPage); // 35
inline constexpr int UploadRequests = TransferEnd / BlockSize;           // 28

class TransferEngine {
public:
    // `form` holds the fields a download writes and an upload fills;
    // `listener` is told what the transfer shows. All three outlive the
    // engine.
    TransferEngine(TransferHost& host, FormFields& form, TransferListener& listener);

    // Buttons.
    void btn_downClick();
    void btn_loadClick();
    void btn_stopClick();
    void btn_opencClick();
    void btn_closecClick();

    // The tick of a running timer.
    void TimerTick(Timer timer);

    // One received chunk; the bytes are copied before anything else runs.
    void mycomReceiveData(std::span<const std::uint8_t> chunk);
    // The open port failed (an adapter pulled out), as `failure`
    // (FailureCode::PortLost, with the system's words) says. The port is
    // closed already.
    void PortLost(const Failure& failure);

    // Reply dispatch, for every verified frame. Only a reply with the code of
    // the outstanding request's kind and that request's address moves a
    // transfer (a connect reply answers the beacon); any other leaves the
    // request armed, as if it had not come.
    void HandleReply(FrameRecord reply);

    LampColour LampState(Lamp lamp) const { return lamps_[static_cast<int>(lamp)]; }
    const SettingsImage& HeldImage() const { return Image; }
    bool InDownloadMode() const { return DownloadMode; }
    const FrameReceiver& Receiver() const { return receiver_; }
    const ResendMemory& Resend() const { return resend_; }

private:
    // Whether verified replies may drive requests. A start ends the earlier
    // transfer; only the connect reply accepted after it begins the new one.
    enum class Phase { Idle, Connecting, Running };

    // What a verified reply leads to; `address` is that of the next request.
    enum class Action { None, Connect, WriteBlock, PreparePage, ResendTx, ReadNext, FinishDownload, FinishUpload };
    struct Step {
        Action action = Action::None;
        int address = 0;
    };
    struct Request {
        std::uint8_t command = 0;
        std::uint16_t address = 0;
    };

    void timer_tbTimer();
    void timer_cfTimer();
    void timer_gbTimer();

    void RefuseDownload(const Refusal& refusal);
    void EndEarlierTransfer();
    void StartTransfer();
    std::optional<Failure> OpenPort();
    void ClosePort();
    void SetLamp(Lamp lamp, LampColour colour);
    void ToggleActivityLamp();
    TransferReport Reported(TransferReport::Kind kind) const;
    void Report(TransferReport::Kind kind);

    void TakeChunk(const std::vector<std::uint8_t>& bytes);

    void SendTxFrame();
    void SendPreparePage(std::uint16_t address);
    void SendReadRequest(std::uint16_t address);
    void WriteBlock(int address);
    void ArmResend(std::span<const std::uint8_t> bytes);

    bool Answers(const FrameRecord& reply) const;
    Step Plan(const FrameRecord& reply) const;
    Step PlanDownload(const FrameRecord& reply) const;
    Step PlanUpload(const FrameRecord& reply) const;
    void Act(const Step& step, const FrameRecord& reply);
    void OnConnectReply();
    void Acknowledge(const FrameRecord& reply);
    void StoreReadData(const FrameRecord& reply);
    void Finish(const char* message);
    void ShowMessage(const char* message);

    TransferHost& host_;
    FormFields& form_;
    TransferListener& listener_;
    FrameReceiver receiver_;
    FrameRecord TxFrame;
    SettingsImage Image{};
    bool DownloadMode = false;
    ResendMemory resend_;
    Phase phase_ = Phase::Idle;
    LampColour lamps_[2] = {LampColour::Red, LampColour::Red};
    int done_ = 0;
    int beacons_ = 0;
    std::optional<Request> outstanding_; // the request armed for resend, in this transfer
    int strayReplies_ = 0;               // since it was last sent
    std::optional<Failure> portLost_;    // when the port failed while running

    std::deque<std::vector<std::uint8_t>> pendingChunks_;
    bool receiving_ = false;
    unsigned starts_ = 0; // counts starts, so that a chunk being taken in sees one
};

} // namespace kv73
