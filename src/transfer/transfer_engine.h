// The transfer engine: starts a download or an upload, calls the unit with the
// connect beacon, takes in received chunks, resends unanswered requests, and
// steers each transfer by the code, status and address of every verified reply.
//
// Every handler runs on the window's event thread. Handlers may re-enter one
// another through TransferHost::ProcessPendingEvents and ShowMessage; the
// receiver never nests: a chunk that arrives meanwhile is queued and taken in
// order once the current one is done.
#pragma once

#include "frame.h"
#include "frame_receiver.h"
#include "resend_memory.h"
#include "settings_image.h"
#include "transfer_host.h"

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

inline constexpr const char* StatusUploading = "UpLoading....";
inline constexpr const char* StatusConnecting = "Connecting device....";
inline constexpr const char* StatusComError = "Com Is Error";
inline constexpr const char* StatusComClose = "Com Is Close";
inline constexpr const char* StatusPasswordTooLong = "The password must be at most four characters.";
inline constexpr const char* MessageDownloadSuccess = "DownLoad Success";
inline constexpr const char* MessageUploadSuccess = "UpLoad Success";
inline constexpr const char* MessageOverTime = "Command Over Time";
inline constexpr const char* PortControl = "cbox_com";

class TransferEngine {
public:
    explicit TransferEngine(TransferHost& host);

    // Buttons.
    void btn_downClick();
    void btn_loadClick();
    void btn_stopClick();
    void btn_opencClick();
    void btn_closecClick();

    // Timer ticks.
    void timer_tbTimer();
    void timer_cfTimer();
    void timer_gbTimer();

    // One received chunk; the bytes are copied before anything else runs.
    void mycomReceiveData(std::span<const std::uint8_t> chunk);

    // Reply dispatch; public so that tests can drive it frame by frame.
    void HandleReply(FrameRecord reply);

    const SettingsImage& image() const { return Image; }
    bool downloadMode() const { return DownloadMode; }
    const FrameReceiver& receiver() const { return receiver_; }
    const ResendMemory& resend() const { return resend_; }

private:
    // Whether verified replies may drive requests. A start ends the earlier
    // transfer; only the connect reply accepted after it begins the new one.
    enum class Phase { Idle, Connecting, Running };

    void StartTransfer();
    bool OpenPort(std::string& reason);
    void ToggleActivityLamp();

    void SendTxFrame();
    void SendPreparePage(std::uint16_t address);
    void SendReadRequest(std::uint16_t address);
    void WriteBlock(int address);
    void ArmResend(std::span<const std::uint8_t> bytes);

    void OnConnectReply(const FrameRecord& reply);
    void OnPrepareReply(const FrameRecord& reply);
    void OnWriteReply(const FrameRecord& reply);
    void OnReadReply(const FrameRecord& reply);
    void StoreReadData(const FrameRecord& reply);
    void Finish(const char* message);

    TransferHost& host_;
    FrameReceiver receiver_;
    FrameRecord TxFrame;
    SettingsImage Image{};
    bool DownloadMode = false;
    ResendMemory resend_;
    Phase phase_ = Phase::Idle;

    std::deque<std::vector<std::uint8_t>> pendingChunks_;
    bool receiving_ = false;
};
