/*
 * Shows the window's modal boxes and hands back what the user chose. The discard question is a
 * dialog built in memory by Template and answered through QuestionProc, whose EndDialog id decides
 * the result. The information box and the profile dialogs are the system's own, fed with texts
 * turned into wide strings first. Each function blocks until its box is closed, and nothing is
 * kept from one call to the next.
 */
#include "win_boxes.h"

#include "control_text.h"
#include "window_texts.h"

#include <commdlg.h>

#include <vector>

using namespace kv73;

namespace {

constexpr WORD ButtonAtom = 0x0080;
constexpr WORD StaticAtom = 0x0082;
constexpr wchar_t DialogFont[] = L"MS Shell Dlg";
constexpr WORD DialogPoints = 8;

// A dialog template in memory: the box's size and items in dialog units.
class Template {
public:
    // Writes the DLGTEMPLATE header field by field, then caption and font. The font words are
    // there only because the style holds DS_SETFONT; without that flag Windows would read them as
    // the start of the first item.
    Template(DWORD style, short width, short height, WORD items, const wchar_t* caption)
    {
        Align();
        Dword(style);
        Dword(0);
        Word(items);
        Word(0);
        Word(0);
        Word(static_cast<WORD>(width));
        Word(static_cast<WORD>(height));
        Word(0); // no menu
        Word(0); // the dialog class
        Text(caption);
        Word(DialogPoints);
        Text(DialogFont);
    }

    void Item(DWORD style, short x, short y, short width, short height, WORD id, WORD atom, const wchar_t* text)
    {
        // Windows expects each item on a four-byte boundary, so an odd count of words, say 31,
        // gets one zero word before the item starts.
        Align();
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        for (const short v : {x, y, width, height})
            Word(static_cast<WORD>(v));
        Word(id);
        // 0xFFFF announces that the class follows as a predefined atom and not as a name.
        Word(0xFFFF);
        Word(atom);
        Text(text);
        Word(0); // no creation data
    }

    // Points into words_, so it holds only until the next Item call or the end of the Template.
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void Word(WORD w) { words_.push_back(w); }
    void Dword(DWORD d)
    {
        // Low word first, as a DWORD lies in memory on Windows.
        Word(LOWORD(d));
        Word(HIWORD(d));
    }
    void Text(const wchar_t* text)
    {
        do
            Word(static_cast<WORD>(*text));
        while (*text++);
    }
    void Align()
    {
        if (words_.size() % 2)
            Word(0);
    }

    std::vector<WORD> words_;
};

INT_PTR CALLBACK QuestionProc(HWND box, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SetFocus(GetDlgItem(box, IDCANCEL));
        return FALSE;
    case WM_COMMAND:
        // Escape and the close button arrive as IDCANCEL too, so one test covers every way out.
        if (LOWORD(wParam) == DiscardId || LOWORD(wParam) == IDCANCEL) {
            EndDialog(box, LOWORD(wParam));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

bool AskDiscardBox(HWND owner)
{
    const std::wstring caption = Wide(MessageCaption);
    const std::wstring question = Wide(DiscardQuestion);
    const std::wstring discard = Wide(DiscardButton);
    Template box(DS_SETFONT | DS_SHELLFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 262, 64, 3,
                 caption.c_str());
    box.Item(SS_LEFT | SS_NOPREFIX, 10, 10, 242, 24, 0xFFFF, StaticAtom, question.c_str());
    box.Item(BS_PUSHBUTTON | WS_TABSTOP, 138, 42, 56, 14, DiscardId, ButtonAtom, discard.c_str());
    box.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 198, 42, 56, 14, IDCANCEL, ButtonAtom, L"Cancel");
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), box.Get(), owner, QuestionProc, 0) == DiscardId;
}

void ShowInformationBox(HWND owner, std::u16string_view text)
{
    MessageBoxW(owner, Wide(text).c_str(), Wide(MessageCaption).c_str(), MB_OK);
}

std::optional<std::string> RunProfileDialog(HWND owner, ProfileDialog dialog, const std::string& startFile)
{
    const std::wstring start = kv73::Utf16FromUtf8(startFile);
    std::wstring folder;
    if (const auto slash = start.find_last_of(L"\\/"); slash != std::wstring::npos)
        folder = start.substr(0, slash);
    std::wstring name = start;
    // The buffer serves both ways: it goes in holding the start file, ended by the NULs added
    // here, and comes back with the chosen path.
    name.resize(32768, L'\0');
    // The filter: the type's name and its pattern, each ending in NUL, and an
    // empty entry at the end.
    std::wstring filter = Wide(ProfileFilterName) + L'\0' + Wide(ProfilePattern) + L'\0';
    const std::wstring suffix = Wide(ProfileSuffix);
    // The structure holds bare pointers into name, filter, folder and suffix, so those strings
    // have to live until the dialog returns.
    OPENFILENAMEW chooser{};
    chooser.lStructSize = sizeof(chooser);
    chooser.hwndOwner = owner;
    chooser.lpstrFilter = filter.c_str();
    chooser.nFilterIndex = 1;
    chooser.lpstrFile = name.data();
    chooser.nMaxFile = static_cast<DWORD>(name.size());
    chooser.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    chooser.lpstrDefExt = suffix.c_str();
    // Leaving out OFN_FILEMUSTEXIST and OFN_OVERWRITEPROMPT is what lets a new name be opened and
    // an existing file be chosen for saving without a question.
    chooser.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
    chooser.FlagsEx = OFN_EX_NOPLACESBAR;
    const BOOL chosen = dialog == ProfileDialog::Save ? GetSaveFileNameW(&chooser) : GetOpenFileNameW(&chooser);
    if (!chosen)
        return std::nullopt;
    // Cuts the string at the path's end; otherwise the rest of the 32768 characters would be
    // converted along with it.
    name.resize(name.find(L'\0'));
    return kv73::Utf8FromUtf16(name);
}
