/*
 * Takes profiles through a full circle: the texts of a FakeForm go through SaveProfile into a file
 * in the test's own folder, and the bytes of that file, or the texts read back from it, are held
 * against a fixture, another file or a literal. Reading has two steps that are tested apart:
 * ReadProfile gives the values with their presence and losses, and LoadProfile puts them into a
 * form, where number fields are clamped. NotAProfile and LoadNotice judge the result of the first
 * step. Texts in the form are Windows-1252 bytes, whatever the encoding of the file.
 */
#include "profile.h"

#include "fake_form.h"
#include "ini_file.h"
#include "memory_map.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>

using namespace kv73;

namespace {

class Profile : public FolderTest {};

TEST_F(Profile, SavedFromFreshWindowEqualsExample)
{
    const std::string file = Path("fresh.sf");
    ASSERT_EQ(SaveProfile(file, FakeForm::FreshWindow()), std::nullopt);
    // Bytes are compared, so key order, line ends and spelling count as much as the values.
    EXPECT_EQ(FileBytes(file), FileBytes(Fixture("fresh_window.sf")));
}

TEST_F(Profile, SavingTwiceLeavesOneLinePerKeyWithTheSecondValues)
{
    const std::string file = Path("twice.sf");
    FakeForm form = FakeForm::FreshWindow();
    ASSERT_EQ(SaveProfile(file, form), std::nullopt);
    form.SetText("cbox_com", "/dev/ttyUSB0");
    form.SetText("edt_call5", "+4712345678");
    // The empty text turns into "0" in this field, so the saved line is xjsj=0 and not a bare
    // xjsj=.
    form.SetText("edt_xjsj", "");
    ASSERT_EQ(SaveProfile(file, form), std::nullopt);

    // The same form saved where no file stood is the yardstick: had the second save added lines
    // instead of replacing values, the two files would differ.
    const std::string intoNewFile = Path("once.sf");
    ASSERT_EQ(SaveProfile(intoNewFile, form), std::nullopt);
    EXPECT_EQ(FileBytes(file), FileBytes(intoNewFile));
    EXPECT_NE(FileBytes(file).find("\r\nxjsj=0\r\n"), std::string::npos);
}

TEST_F(Profile, SavingTheSameFieldsAgainLeavesTheFileUntouched)
{
    const std::string file = Path("same.sf");
    ASSERT_EQ(SaveProfile(file, FakeForm::FreshWindow()), std::nullopt);
    const auto before = std::filesystem::last_write_time(file);
    // Two saves in quick succession could get the same time from a coarse clock. With the time set
    // back an hour, a second write would move it to the present and show up below.
    std::filesystem::last_write_time(file, before - std::chrono::hours(1));

    ASSERT_EQ(SaveProfile(file, FakeForm::FreshWindow()), std::nullopt);
    EXPECT_EQ(std::filesystem::last_write_time(file), before - std::chrono::hours(1));
}

// The mark stays, the file's own sections are written into, and the new
// texts are UTF-8.
TEST_F(Profile, SavingIntoAUtf8FileKeepsItUtf8)
{
    const std::string file = Path("utf8.sf");
    // The file has only the [COM] section, in UTF-8 with its mark. ComName is replaced in place
    // and the other sections follow, so the result is the mark plus the fresh fixture.
    PutFile(file, "\xEF\xBB\xBF[COM]\r\nComName=old\r\n");
    FakeForm form = FakeForm::FreshWindow();
    // In Windows-1252, C6 is one letter and 80 is the euro sign. In the UTF-8 file they become C3
    // 86 and E2 82 AC, and reading must turn them back into the single bytes.
    form.SetText("edt_own", "\xC6rlig \x80");
    ASSERT_EQ(SaveProfile(file, form), std::nullopt);

    std::string expected = "\xEF\xBB\xBF" + FileBytes(Fixture("fresh_window.sf"));
    // The 6 is the length of "own=" with its line end. The fixture must hold an empty own, or find
    // gives npos and replace throws.
    expected.replace(expected.find("own=\r\n"), 6, "own=\xC3\x86rlig \xE2\x82\xAC\r\n");
    EXPECT_EQ(FileBytes(file), expected);
    EXPECT_EQ(ReadProfile(file).values[1].text, "\xC6rlig \x80"); // edt_own
}

TEST_F(Profile, SavingKeepsOtherSectionsAndKeysInTheirPlaces)
{
    const std::string file = Path("other.sf");
    // Section and key names differ in case from those a new file gets, and the last line has no
    // line end. The save must match names without regard to case, keep their spelling, and end the
    // line z=1 before it appends a section.
    PutFile(file, "; written by hand\r\n"
                  "[Extra]\r\nfoo = bar\r\n\r\n"
                  "[sys]\r\nMM=1111\r\nnote=keep\r\n\r\n"
                  "[Last]\r\nz=1");
    const FakeForm form = FakeForm::FreshWindow();
    ASSERT_EQ(SaveProfile(file, form), std::nullopt);

    const std::string saved = FileBytes(file);
    // MM changes its value where it stands. The missing keys of the section come after its last
    // key, note, and before the blank line that closes it.
    EXPECT_TRUE(saved.starts_with("; written by hand\r\n"
                                  "[Extra]\r\nfoo = bar\r\n\r\n"
                                  "[sys]\r\nMM=9517\r\nnote=keep\r\ngkh1=00\r\n"))
        << saved;
    // The blank line still parts the section from [Last], and the sections the file lacked come at
    // the very end.
    EXPECT_NE(saved.find("xjsj=24\r\n\r\n[Last]\r\nz=1\r\n[COM]\r\nComName=com3\r\n[TEL]\r\n"), std::string::npos)
        << saved;
    EXPECT_EQ(ReadIniString(file, "Extra", "foo", "-"), "bar");

    FakeForm loaded;
    LoadProfile(file, loaded);
    for (const ProfileKey& row : ProfileKeys) {
        SCOPED_TRACE(row.control);
        // This text begins with a blank that is lost on loading, so it can't come back equal; the
        // round trip test covers it.
        if (row.control != "edt_wdt1") {
            EXPECT_EQ(loaded.Text(row.control), form.Text(row.control));
        }
    }
}

TEST_F(Profile, RoundTripLosesOnlyTheLeadingBlankOfTheFirstLifeSignText)
{
    const std::string file = Path("round.sf");
    const FakeForm saved = FakeForm::FreshWindow();
    ASSERT_EQ(SaveProfile(file, saved), std::nullopt);

    FakeForm loaded;
    LoadProfile(file, loaded);
    for (const ProfileKey& row : ProfileKeys) {
        SCOPED_TRACE(row.control);
        // Saved with its leading blank, the text comes back one character shorter; substr(1) takes
        // off just that character.
        const std::string expected = row.control == "edt_wdt1" ? saved.Text(row.control).substr(1)
                                                               : saved.Text(row.control);
        EXPECT_EQ(loaded.Text(row.control), expected);
    }
    EXPECT_EQ(loaded.Text("edt_wdt1"), "Ingen bevegelse er registrert av Omsorgsvarselen. Noe er feil.");
}

TEST_F(Profile, LoadingRunsTheRangeClampsAndKeepsOtherTextsWhole)
{
    const std::string longText(300, 'x');
    const std::string file = Path("clamps.sf");
    // The numbers try each way a value can miss its range: 30 hours becomes 24, 75 minutes 59 and
    // an interval of 500 becomes 240. Texts that are no number, such as abc, + or nothing, become
    // 0. "  $20" is hexadecimal 32 after its blanks are dropped, so it ends as 24. -5 stays, as
    // only the upper end is bounded. mm is no clamped field and keeps its letters.
    PutFile(file, "[COM]\r\nComName=/dev/ttyACM0\r\n"
                  "[HFQ]\r\nh1=\"Brann i kjelleren\"\r\nh2="
                      + longText
                      + "\r\n"
                        "[SYS]\r\nmm=12ab567\r\ngkh1=30\r\ngkf1=75\r\nxjsj=500\r\ndsh2=abc\r\ngjf3=\r\n"
                        "gkh2=24\r\ngkf2=59\r\ngjh1=  $20\r\ngjf1=-5\r\ndsf1=+\r\n");
    FakeForm form = FakeForm::FreshWindow();
    LoadProfile(file, form);

    // The outer quotes of h1 are dropped on reading. gjh4 is not in the file, so its 8 is the
    // value for a missing key.
    const std::pair<std::string_view, std::string> expected[] = {
        {"cbox_com", "/dev/ttyACM0"},
        {"edt_h1", "Brann i kjelleren"},
        {"edt_h2", longText},
        {"edt_mm", "12ab567"},
        {"edt_gkh1", "24"},
        {"edt_gkf1", "59"},
        {"edt_xjsj", "240"},
        {"edt_dsh2", "0"},
        {"edt_gjf3", "0"},
        {"edt_gjh4", "8"},
        {"edt_gkh2", "24"},
        {"edt_gkf2", "59"},
        {"edt_gjh1", "24"},
        {"edt_gjf1", "-5"},
        {"edt_dsf1", "0"},
    };
    for (const auto& [control, text] : expected) {
        SCOPED_TRACE(control);
        EXPECT_EQ(form.Text(control), text);
    }
}

TEST_F(Profile, ValuesOfAnyLengthLoadWholeAndSaveBackUnchanged)
{
    std::string longText(100000, ' ');
    // The product is reduced first, so each byte lies in 0x20 to 0xFF and no line break or NUL can
    // occur. 7919 shares no factor with 0xE0, so each run of 224 characters goes through all those
    // bytes once; i = 1 gives 0x20 + 79, the letter o.
    for (std::size_t i = 0; i < longText.size(); ++i)
        longText[i] = static_cast<char>(0x20 + i * 7919 % 0xE0);
    // At i = 0 the formula gives a blank, which loading would drop, so both ends are set to a
    // plain letter.
    longText.front() = longText.back() = 'x';
    FakeForm form = FakeForm::FreshWindow();
    form.SetText("edt_r1", longText);
    form.SetText("cbox_com", longText);
    // The usual text starts with a blank; the loaded form would lack it, and the second save would
    // then differ from the first.
    form.SetText("edt_wdt1", "no leading blank to lose");

    // An empty second member means that no file stands there before the save. The other row makes
    // the long texts pass through UTF-8 and back.
    const std::pair<std::string_view, std::string_view> files[] = {
        {"new.sf", ""},
        {"utf8.sf", "\xEF\xBB\xBF[OTH]\r\nr1=old\r\n"},
    };
    for (const auto& [name, before] : files) {
        SCOPED_TRACE(name);
        const std::string file = Path(name);
        if (!before.empty())
            PutFile(file, before);
        ASSERT_EQ(SaveProfile(file, form), std::nullopt);
        const std::string saved = FileBytes(file);

        FakeForm loaded;
        LoadProfile(file, loaded);
        // Compared whole, but not printed whole.
        EXPECT_TRUE(loaded.Text("edt_r1") == longText) << loaded.Text("edt_r1").size();
        EXPECT_TRUE(loaded.Text("cbox_com") == longText) << loaded.Text("cbox_com").size();
        // The loaded form is saved over the file it came from. Equal bytes show that nothing was
        // lost on the way in or out.
        ASSERT_EQ(SaveProfile(file, loaded), std::nullopt);
        EXPECT_TRUE(FileBytes(file) == saved) << FileBytes(file).size() << " bytes, not " << saved.size();
    }
}

TEST_F(Profile, ReadTellsWhichKeysStandAndWhatHadNoWindows1252Byte)
{
    const ProfileRead read = ReadProfile(Fixture("utf8_partial.sf").string());
    EXPECT_EQ(read.failure, std::nullopt);

    const std::map<std::string_view, ProfileValue> inFile = {
        {"cbox_com", {"com2", true, 0, {}}},
        {"edt_own", {"+47 ?", true, 1, {}}},
        {"edt_wdt2", {"\xC6 \xF8 \xE5 \x80", true, 0, {}}},
        {"edt_mm", {"", true, 0, {}}},
        {"edt_gkh1", {"Kl. ??", true, 2, {}}},
    };
    for (std::size_t i = 0; i < ProfileKeys.size(); ++i) {
        const ProfileKey& row = ProfileKeys[i];
        SCOPED_TRACE(row.control);
        const auto it = inFile.find(row.control);
        // A key the file lacks still gets a value, its default, and only present = false tells it
        // from one that was read.
        const ProfileValue expected = it != inFile.end() ? it->second
                                                         : ProfileValue{std::string(row.defaultValue), false, 0, {}};
        EXPECT_EQ(read.values[i].text, expected.text);
        EXPECT_EQ(read.values[i].present, expected.present);
        EXPECT_EQ(read.values[i].unmappable, expected.unmappable);
    }
}

// Standard input and output: the same keys from bytes as from the file, and
// the bytes a save into a new file writes.
TEST_F(Profile, BytesInMemoryReadAndWriteAsTheFileDoes)
{
    const std::string file = Fixture("utf8_partial.sf").string();
    const ProfileRead fromFile = ReadProfile(file);
    const ProfileRead fromBytes = ReadProfileBytes(FileBytes(file), "standard input");
    EXPECT_EQ(fromBytes.failure, std::nullopt);
    for (std::size_t i = 0; i < ProfileKeys.size(); ++i) {
        SCOPED_TRACE(ProfileKeys[i].control);
        EXPECT_EQ(fromBytes.values[i].text, fromFile.values[i].text);
        EXPECT_EQ(fromBytes.values[i].present, fromFile.values[i].present);
        EXPECT_EQ(fromBytes.values[i].unmappable, fromFile.values[i].unmappable);
    }

    FakeForm form = FakeForm::FreshWindow();
    form.SetText("edt_call5", "+4712345678");
    ASSERT_EQ(SaveProfile(Path("new.sf"), form), std::nullopt);
    // The bytes match a save into a new file, not a save over an old one, which would keep the
    // other sections and the encoding found there.
    EXPECT_EQ(ProfileBytes(form).value, FileBytes(Path("new.sf")));
    EXPECT_EQ(ProfileBytes(form).failure, std::nullopt);
    // A value takes one line in the file, so a text with a line break can't be written and must
    // give a failure instead of bytes.
    form.SetRaw("edt_r1", "two\nlines");
    ASSERT_TRUE(ProfileBytes(form).failure);
    EXPECT_EQ(ProfileBytes(form).failure->code, FailureCode::LineBreak);
}

TEST_F(Profile, AFileWithNoKeyOrANulByteIsNoProfile)
{
    // The texts with a NUL are built with their length, 16 and 15 bytes, because a plain literal
    // would end at the first NUL. The second of them has a valid key before the NUL and is refused
    // still, so the NUL outweighs the key. The word with F8 is split in two literals, or the d
    // after it would be read as part of the hexadecimal escape.
    const struct {
        const char* name;
        std::string bytes;
        std::optional<Failure> notAProfile;
    } cases[] = {
        {"empty", "", Failure{FailureCode::NotAProfile, {}, Path("file.sf")}},
        {"text without keys",
         "Handleliste\r\nmelk=2\r\n[Mat]\r\nbr\xF8"
         "d=1\r\n",
         Failure{FailureCode::NotAProfile, {}, Path("file.sf")}},
        {"picture", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
         Failure{FailureCode::HoldsNul, {}, Path("file.sf")}},
        {"key after a NUL", std::string("[SYS]\r\nmm=12\0\r\n", 15),
         Failure{FailureCode::HoldsNul, {}, Path("file.sf")}},
        {"one key, names in lower case", "[sys]\r\nMM=1234\r\n", std::nullopt},
        {"one key of the port", "[com]\r\ncomname=com2\r\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutFile(Path("file.sf"), c.bytes);
        EXPECT_EQ(NotAProfile(ReadProfile(Path("file.sf"))), c.notAProfile);
    }
    const ProfileRead missing = ReadProfile(Path("missing.sf"));
    ASSERT_TRUE(missing.failure);
    EXPECT_EQ(missing.failure->code, FailureCode::NotFound);
    // When the file could not be read, that failure is passed on and not replaced by NotAProfile.
    EXPECT_EQ(NotAProfile(missing), missing.failure);
}

// The message panel's line: the file as the window names it, why nothing was
// loaded in the system's words, and what the fields hold now.
TEST_F(Profile, ALoadThatFindsNothingSaysWhy)
{
    PutFile(Path("empty.sf"), "");
    PutFile(Path("one.sf"), "[SYS]\r\nmm=1234\r\n");
    const std::string defaults = "; the fields have their defaults.";
    const struct {
        std::string file;
        std::optional<FailureCode> unread; // why the file could not be read
        std::optional<std::string> notice; // when it was read
    } cases[] = {
        {Path("missing.sf"), FailureCode::NotFound, {}},
        {Path(""), FailureCode::NotAFile, {}},
        {Path("empty.sf"), {}, "shown.sf holds none of the profile's settings" + defaults},
        {Path("one.sf"), {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ProfileRead read = ReadProfile(c.file);
        // This stops the test on a mismatch, as the branch below dereferences c.unread and would
        // otherwise do so on an empty optional.
        ASSERT_EQ(read.failure.has_value(), c.unread.has_value());
        if (read.failure) {
            EXPECT_EQ(read.failure->code, *c.unread);
            ASSERT_FALSE(read.failure->words.empty());
            // The notice takes the name from its first argument, not from the path that was read,
            // so the window can show the name its own way.
            EXPECT_EQ(LoadNotice("shown.sf", read), "Could not read shown.sf: " + read.failure->words + defaults);
        } else {
            EXPECT_EQ(LoadNotice("shown.sf", read), c.notice);
        }
    }
}

TEST_F(Profile, SaveOfATextWithALineBreakKeepsTheOldFile)
{
    const std::string file = Path("old.sf");
    const std::string oldProfile = "[SYS]\r\nmm=1111\r\n";
    PutFile(file, oldProfile);
    FakeForm form = FakeForm::FreshWindow();
    // Written as it stands, this text would end its own line and add a second [SYS] section with
    // another mm.
    form.SetText("edt_r2", "ok\r\n[SYS]\r\nmm=0000");

    EXPECT_EQ(SaveProfile(file, form), (Failure{FailureCode::LineBreak, {}, file}));
    // The refusal must come before the old file is touched, so its bytes are still those put there
    // above.
    EXPECT_EQ(FileBytes(file), oldProfile);
}

} // namespace
