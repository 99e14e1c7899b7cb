/*
 * Asks a two-way question in a modal dialog whose template is built in memory instead of coming
 * from a resource. AskDiscard fills a Template with the header and then three items, Windows runs
 * the dialog with QuestionProc, and the id passed to EndDialog comes back as the result to
 * compare. The words have to stand in the order of DLGTEMPLATE and DLGITEMTEMPLATE, so the writing
 * calls cannot be reordered.
 */
#include "question_box.h"

#include <vector>

namespace {

constexpr WORD ButtonAtom = 0x0080;
constexpr WORD StaticAtom = 0x0082;
constexpr wchar_t Caption[] = L"Information";
constexpr wchar_t DialogFont[] = L"MS Shell Dlg";
constexpr WORD DialogPoints = 8;

// A dialog template in memory: the box's size and items in dialog units.
class Template {
public:
    // `items` has to equal the number of Item calls that follow, since Windows reads that many
    // entries after the header.
    Template(DWORD style, short width, short height, WORD items)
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
        Text(Caption);
        Word(DialogPoints);
        Text(DialogFont);
    }

    void Item(DWORD style, short x, short y, short width, short height, WORD id, WORD atom, const wchar_t* text)
    {
        Align();
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        for (const short v : {x, y, width, height})
            Word(static_cast<WORD>(v));
        Word(id);
        Word(0xFFFF);
        Word(atom);
        Text(text);
        Word(0); // no creation data
    }

    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void Word(WORD w) { words_.push_back(w); }
    void Dword(DWORD d)
    {
        Word(LOWORD(d));
        Word(HIWORD(d));
    }
    void Text(const wchar_t* text)
    {
        // The test comes after the write, so the closing NUL goes in too: L"Cancel" takes 7 words.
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
        // Focus is set by hand, and FALSE keeps Windows from moving it to the first tab stop,
        // which is the Discard button.
        SetFocus(GetDlgItem(box, IDCANCEL));
        return FALSE;
    case WM_COMMAND:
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

bool AskDiscard(HWND owner, const std::wstring& question, const std::wstring& discard)
{
    Template box(DS_SETFONT | DS_SHELLFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 262, 64,
                 3);
    box.Item(SS_LEFT | SS_NOPREFIX, 10, 10, 242, 24, 0xFFFF, StaticAtom, question.c_str());
    box.Item(BS_PUSHBUTTON | WS_TABSTOP, 138, 42, 56, 14, DiscardId, ButtonAtom, discard.c_str());
    box.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 198, 42, 56, 14, IDCANCEL, ButtonAtom, L"Cancel");
    // A box that could not be made returns 0 or -1, so a failure counts as not discarding.
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), box.Get(), owner, QuestionProc, 0) == DiscardId;
}
