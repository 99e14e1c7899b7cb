// Drives the real kv73config.exe as a person would, through its window:
// starts it with a profile, finds its controls by control ID (1000 + the
// control's index in kv73::WindowControls), types a port, clicks buttons and
// answers the "Information" boxes. Run by scripts/windows.sh under Wine.
//
//   kv73_driver transfer EXE PROFILE PORT MEMORY LOG SILENT_PORT
//     download the profile to the unit at PORT and check the unit's MEMORY
//     file holds its image, upload it back (the unit answers one read short,
//     as its LOG shows, and the engine asks again), then a download to the
//     unit at SILENT_PORT, which stops answering, ends in "Command Over Time"
//   kv73_driver open EXE PROFILE
//     the program (EXE, or "shell": the command Windows runs for a
//     double-clicked .sf) shows its window with the profile's texts
//   kv73_driver arguments EXE
//     --help, --version and an unknown option each answer in a box, with
//     the exit statuses 0, 0 and 2
//
// Prints one line per check and "N passed, N failed"; exits 1 on a failure.
#include "fake_form.h"
#include "form_conversion.h"
#include "host_texts.h"
#include "memory_map.h"
#include "profile.h"
#include "program_version.h"
#include "settings_image.h"
#include "start_arguments.h"
#include "transfer_engine.h"
#include "win_boxes.h"
#include "win_text.h"
#include "window_layout.h"
#include "window_texts.h"
#include "windows1252.h"

#include <windows.h>

#include <shlwapi.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace kv73;
using Clock = std::chrono::steady_clock;

namespace {

int passed = 0;
int failed = 0;

void Check(bool ok, const std::string& what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    std::fflush(stdout);
    (ok ? passed : failed)++;
}

// Waits for `found` to give something; the bound only keeps a broken program
// from hanging the run.
template <typename T> T WaitFor(const std::function<T()>& found, int seconds = 120)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        if (T value = found(); value || Clock::now() > end)
            return value;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A Unix path (as CMake and the script name files) in Wine's Z: drive.
std::wstring WindowsPath(const std::string& path)
{
    std::wstring wide = Utf16FromUtf8(path);
    if (wide.starts_with(L"/"))
        wide = L"Z:" + wide;
    for (wchar_t& c : wide)
        c = c == L'/' ? L'\\' : c;
    return wide;
}

HWND Control(HWND window, std::string_view name)
{
    const ControlLayout* row = FindControl(name);
    const int index = row ? static_cast<int>(row - WindowControls.data()) : -1;
    struct Search {
        int id;
        HWND found;
    } search{1000 + index, nullptr};
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (::GetDlgCtrlID(child) != s->id)
                return TRUE;
            s->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring WindowText(HWND window)
{
    wchar_t text[4096] = {};
    ::SendMessageW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
    return text;
}

std::string Text(HWND window, std::string_view control)
{
    return Utf8ToCp1252(Utf8FromUtf16(WindowText(Control(window, control))));
}

// Posted, not sent: the click runs a whole transfer with its boxes.
void Click(HWND window, std::string_view button)
{
    ::PostMessageW(Control(window, button), BM_CLICK, 0, 0);
}

struct Process {
    HANDLE handle = nullptr;
    DWORD id = 0;
};

// A visible top-level window of the process; a null class or caption matches any.
struct FoundWindow {
    DWORD process;
    const wchar_t* className;
    const wchar_t* caption;
    HWND window;
};

HWND TopWindowOf(DWORD process, const wchar_t* className, const wchar_t* caption)
{
    FoundWindow search{process, className, caption, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<FoundWindow*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            wchar_t windowClass[64] = {};
            ::GetClassNameW(window, windowClass, 64);
            if ((s->process != 0 && owner != s->process) || !::IsWindowVisible(window)
                || (s->className && std::wstring_view(windowClass) != s->className)
                || (s->caption && WindowText(window) != s->caption))
                return TRUE;
            s->window = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.window;
}

// The text of the next "Information" box, which is then closed with OK
// after `whileUp` has run.
std::string AnswerInformation(DWORD process, const std::function<void()>& whileUp = {})
{
    const HWND box = WaitFor<HWND>([&] { return TopWindowOf(process, L"#32770", L"Information"); });
    if (!box)
        return "(no box)";
    const std::string text = Utf8FromUtf16(WindowText(::GetDlgItem(box, 0xFFFF)));
    if (whileUp)
        whileUp();
    ::PostMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    WaitFor<bool>([&] { return !::IsWindow(box); });
    return text;
}

// Answers the unsaved-edits question with Discard; false when none came.
bool DiscardEdits(DWORD process)
{
    const HWND box = WaitFor<HWND>([&] { return TopWindowOf(process, L"#32770", L"Information"); });
    if (!box || WindowText(::GetDlgItem(box, 0xFFFF)) != std::wstring(DiscardQuestion.begin(), DiscardQuestion.end()))
        return false;
    ::PostMessageW(::GetDlgItem(box, DiscardId), BM_CLICK, 0, 0);
    WaitFor<bool>([&] { return !::IsWindow(box); });
    return true;
}

const std::wstring Caption = Utf16FromUtf8(MainWindow.caption);

Process Start(const std::string& exe, const std::string& profile)
{
    std::wstring commandLine = L"\"" + WindowsPath(exe) + L"\" \"" + WindowsPath(profile) + L"\"";
    if (exe == "shell") {
        // What Explorer runs for a double-clicked .sf: the registered open
        // command with the file put in for %1.
        wchar_t command[1024] = {};
        DWORD size = 1024;
        if (::AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_COMMAND, L".sf", L"open", command, &size) != S_OK)
            return {};
        commandLine = command;
        if (const auto at = commandLine.find(L"%1"); at != std::wstring::npos)
            commandLine.replace(at, 2, WindowsPath(profile));
        std::printf("open command: %s\n", Utf8FromUtf16(commandLine).c_str());
    }
    Process process;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        ::CloseHandle(info.hThread);
        process.handle = info.hProcess;
        process.id = info.dwProcessId;
    }
    return process;
}

// Closes the window; a question about unsaved edits is answered No.
void Close(const Process& process, HWND window)
{
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(process.handle, 3000) == WAIT_TIMEOUT) {
        if (const HWND question = TopWindowOf(process.id, L"#32770", nullptr); question)
            ::PostMessageW(question, WM_COMMAND, IDNO, 0);
        if (::WaitForSingleObject(process.handle, 10000) == WAIT_TIMEOUT)
            ::TerminateProcess(process.handle, 1);
    }
    ::CloseHandle(process.handle);
}

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(WindowsPath(path).c_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The lamp's colour, as its text names it for a screen reader.
std::wstring LampColour(HWND window, std::string_view lamp)
{
    return WindowText(Control(window, lamp));
}

// The settings the window holds that differ from `form`'s, by control name.
std::string DifferentFields(HWND window, const FakeForm& form)
{
    std::string different;
    for (const MapField& field : MemoryMap) {
        if (Text(window, field.control) != form.Text(field.control))
            different += " " + std::string(field.control);
    }
    return different;
}

// The window with the profile's texts, and the time it took to show.
HWND OpenWithProfile(const Process& process, const std::string& profile, double& seconds)
{
    const auto start = Clock::now();
    const HWND window = WaitFor<HWND>([&] { return TopWindowOf(process.id, nullptr, Caption.c_str()); });
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Check(window != nullptr, "the window shows");
    if (!window)
        return nullptr;
    // A profile that could not be read would leave both sides at the
    // defaults, and the comparison below would hold for nothing.
    const ProfileRead read = ReadProfile(profile);
    Check(!NotAProfile(read), "the driver reads the profile");
    FakeForm expected;
    LoadProfile(read, expected);
    for (const char* control : {"edt_own", "edt_h1", "edt_mm", "edt_xjsj"})
        Check(Text(window, control) == expected.Text(control), std::string(control) + " holds the profile's text");
    return window;
}

int Transfer(const std::string& exe, const std::string& profile, const std::string& port, const std::string& memory,
             const std::string& log, const std::string& silentPort)
{
    const Process process = Start(exe, profile);
    Check(process.handle != nullptr, "kv73config.exe starts");
    double seconds = 0;
    const HWND window = process.handle ? OpenWithProfile(process, profile, seconds) : nullptr;
    if (!window)
        return 1;
    std::printf("window shown after %.2f s\n", seconds);

    ::SendMessageW(Control(window, "cbox_com"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Utf16FromUtf8(port).c_str()));
    auto start = Clock::now();
    Click(window, "btn_down");
    std::wstring portLamp;
    Check(AnswerInformation(process.id, [&] { portLamp = LampColour(window, "s_com"); }) == MessageDownloadSuccess,
          "the download ends in \"DownLoad Success\"");
    Check(portLamp == L"green", "the port lamp is green while the success box is up");
    std::printf("download took %.3f s\n", std::chrono::duration<double>(Clock::now() - start).count());
    FakeForm form;
    LoadProfile(ReadProfile(profile), form);
    SettingsImage image;
    ClearImage(image);
    FormToImage(form, image);
    WaitFor<bool>([&] { return ReadBytes(memory).size() == TransferEnd; });
    Check(ReadBytes(memory) == std::vector<std::uint8_t>(image.begin(), image.begin() + TransferEnd),
          "the unit's memory equals the profile's image");

    ::SendMessageW(Control(window, "edt_own"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    start = Clock::now();
    Click(window, "btn_load");
    Check(DiscardEdits(process.id), "an edit since the download is questioned before the upload");
    Check(AnswerInformation(process.id) == MessageUploadSuccess, "the upload ends in \"UpLoad Success\"");
    std::printf("upload took %.3f s\n", std::chrono::duration<double>(Clock::now() - start).count());
    FakeForm fromUnit;
    ImageToForm(image, fromUnit);
    const std::string different = DifferentFields(window, fromUnit);
    Check(different.empty(), "the upload puts every setting back, the one read the unit answered short included"
                                 + (different.empty() ? "" : " (these differ:" + different + ")"));
    const std::vector<std::uint8_t> unitLog = ReadBytes(log);
    Check(std::string(unitLog.begin(), unitLog.end()).find("fault=short") != std::string::npos,
          "the unit answered a read short");

    ::SendMessageW(Control(window, "cbox_com"), WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(Utf16FromUtf8(silentPort).c_str()));
    Click(window, "btn_down");
    const std::string giveUp = AnswerInformation(process.id);
    Check(giveUp == MessageOverTime, "a unit that stops answering ends in \"Command Over Time\" (the box said \""
                                         + giveUp + "\", the panel \"" + Text(window, "MYSbar_panel5") + "\")");
    Check(LampColour(window, "s_com") == L"red", "the port lamp is red after the give-up");
    Close(process, window);
    return 0;
}

int Open(const std::string& exe, const std::string& profile)
{
    const Process process = Start(exe, profile);
    Check(process.handle != nullptr, exe == "shell" ? "Windows opens the profile" : "the program starts");
    double seconds = 0;
    if (const HWND window = process.handle ? OpenWithProfile(process, profile, seconds) : nullptr) {
        std::printf("window shown after %.2f s\n", seconds);
        Close(process, window);
    }
    return 0;
}

// Each answer without a window: the box's text and the exit status.
int Arguments(const std::string& exe)
{
    struct Case {
        const char* argument;
        std::string text;
        DWORD status;
    };
    const Case cases[] = {
        {"--help", StartHelp, 0},
        {"--version", VersionText("kv73config"), 0},
        {"--bogus", "kv73config: unknown option '--bogus'\nTry 'kv73config --help'.\n", 2},
    };
    for (const Case& c : cases) {
        std::wstring commandLine = L"\"" + WindowsPath(exe) + L"\" " + Utf16FromUtf8(c.argument);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &info)) {
            Check(false, std::string("the program starts with ") + c.argument);
            continue;
        }
        ::CloseHandle(info.hThread);
        const std::string text = AnswerInformation(info.dwProcessId);
        Check(text == c.text,
              std::string(c.argument) + " answers in a box" + (text == c.text ? "" : " (it said \"" + text + "\")"));
        DWORD status = 99;
        if (::WaitForSingleObject(info.hProcess, 10000) == WAIT_OBJECT_0)
            ::GetExitCodeProcess(info.hProcess, &status);
        Check(status == c.status, std::string(c.argument) + " ends with status " + std::to_string(c.status));
        ::CloseHandle(info.hProcess);
    }
    return 0;
}

} // namespace

// The arguments as UTF-8, whatever the ANSI code page: a profile's name may
// hold Norwegian letters.
int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(Utf8FromUtf16(argv[i]));
    if (args.size() == 7 && args[0] == "transfer")
        Transfer(args[1], args[2], args[3], args[4], args[5], args[6]);
    else if (args.size() == 3 && args[0] == "open")
        Open(args[1], args[2]);
    else if (args.size() == 2 && args[0] == "arguments")
        Arguments(args[1]);
    else {
        std::fprintf(stderr, "usage: kv73_driver transfer EXE PROFILE PORT MEMORY LOG SILENT_PORT\n"
                             "       kv73_driver open EXE|shell PROFILE\n"
                             "       kv73_driver arguments EXE\n");
        return 2;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
