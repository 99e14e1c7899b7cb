/*
 * Converts form texts to a settings image and back, and compares the results with literal byte
 * offsets and texts. The fixture gives each of its tests a fresh window's form and an image full
 * of 0xFF, so a byte no conversion has touched still reads 0xFF. Some tests put texts in with
 * SetRaw, past the clamp, and run FormToImage; others prepare the image and run ImageToForm. The
 * offsets are written out rather than looked up, so moving a checked field in MemoryMap breaks
 * these tests.
 */
#include "form_conversion.h"

#include "fake_form.h"
#include "memory_map.h"

#include <gtest/gtest.h>

#include <string>

using namespace kv73;

namespace {

class FormConversion : public ::testing::Test {
protected:
    // image_ is zeroed by its own initialiser before this body runs, so the 0xFF fill must come
    // here to take effect last.
    FormConversion() { ClearImage(image_); }

    // Bytes [from, to) of the image, as a string.
    std::string Bytes(int from, int to) const { return std::string(image_.begin() + from, image_.begin() + to); }

    FakeForm form_ = FakeForm::FreshWindow();
    SettingsImage image_{};
};

} // namespace

TEST(ClearImage, FillsEveryByteWithFF)
{
    // Zeros with an odd value at either end: a fill that skips the first or last byte fails.
    SettingsImage image{};
    image[0] = 1;
    image[ImageSize - 1] = 2;
    ClearImage(image);
    for (std::uint8_t b : image)
        ASSERT_EQ(b, 0xFF);
}

TEST(MemoryMapTable, FieldsLieInTheirPagesWithoutOverlap)
{
    // Counts the fields that claim each byte.
    std::array<int, TransferEnd> owner{};
    for (const MapField& field : MemoryMap) {
        SCOPED_TRACE(std::string(field.control));
        // The two range checks are ASSERTs because the loop below indexes owner with these
        // offsets.
        ASSERT_GE(field.offset, 0);
        ASSERT_LE(field.offset + field.width, TransferEnd);
        // The last byte is offset + width - 1; without the - 1, a field ending exactly on a page
        // boundary would seem to cross it.
        EXPECT_EQ(field.offset / PageSize, (field.offset + field.width - 1) / PageSize);
        // The post-increment yields the old count: 0 for the first owner of a byte, 1 for a
        // second, which fails.
        for (int i = field.offset; i < field.offset + field.width; ++i)
            EXPECT_EQ(owner[i]++, 0) << "byte " << i << " used twice";
    }
}

TEST_F(FormConversion, StartValuesGiveTheKnownImage)
{
    FormToImage(form_, image_);

    EXPECT_EQ(Bytes(0, 4), "9517");
    // The time edits start as "00", which is stored as the number 0 and not as digits.
    for (int i = 4; i < 28; ++i)
        EXPECT_EQ(image_[i], 0x00) << "byte " << i;
    EXPECT_EQ(image_[28], 0x18);
    // The phone edits in this range start empty, and an empty text writes nothing.
    for (int i = 29; i < 1024; ++i)
        ASSERT_EQ(image_[i], 0xFF) << "byte " << i;

    const std::string zone = "Ingen bevegelse er registrert av Omsorgsvarselen. Noe er feil.";
    // The leading space makes this text 63 bytes long, so one byte of its 64-byte field stays
    // 0xFF; the next field, without the space, keeps two.
    EXPECT_EQ(Bytes(1024, 1087), " " + zone);
    EXPECT_EQ(image_[1087], 0xFF);
    EXPECT_EQ(Bytes(1088, 1150), zone);
    EXPECT_EQ(image_[1150], 0xFF);
    EXPECT_EQ(image_[1151], 0xFF);
    EXPECT_EQ(Bytes(1536, 1541), "#####");
    for (int i = 1541; i < 1600; ++i)
        ASSERT_EQ(image_[i], 0xFF) << "byte " << i;
    EXPECT_EQ(Bytes(3136, 3136 + 38), "Omsorgsvarsel er i drift og alt er ok.");
    for (int i = 3200; i < static_cast<int>(ImageSize); ++i)
        ASSERT_EQ(image_[i], 0xFF) << "byte " << i;
}

TEST_F(FormConversion, TextsFillTheirFieldsWholeOrNotAtAll)
{
    // Exactly the widths of a phone field and a message field: a full field has no end mark after
    // it.
    const std::string phone20(20, '7');
    const std::string sms64(64, 'a');
    form_.SetRaw("edt_own", phone20);
    form_.SetRaw("edt_key1", "+4712345678");
    form_.SetRaw("edt_key2", std::string(21, '5')); // too long: skipped
    form_.SetRaw("edt_wdt1", sms64);
    form_.SetRaw("edt_wdt2", "kort");
    form_.SetRaw("edt_r2", std::string(65, 'b')); // too long: skipped
    FormToImage(form_, image_);

    EXPECT_EQ(Bytes(512, 532), phone20);
    EXPECT_EQ(Bytes(532, 543), "+4712345678");
    EXPECT_EQ(image_[543], 0xFF);
    EXPECT_EQ(Bytes(552, 572), std::string(20, '\xFF'));
    EXPECT_EQ(Bytes(1024, 1088), sms64);
    EXPECT_EQ(Bytes(1088, 1092), "kort");
    EXPECT_EQ(Bytes(3136, 3200), std::string(64, '\xFF'));

    // A second form, so the texts checked below can only come from the image or from its own start
    // values. edt_r2 starts with a text there, so its empty result shows that reading back
    // overwrites it.
    FakeForm back = FakeForm::FreshWindow();
    ImageToForm(image_, back);
    EXPECT_EQ(back.Text("edt_own"), phone20);
    EXPECT_EQ(back.Text("edt_key1"), "+4712345678");
    EXPECT_EQ(back.Text("edt_key2"), "");
    EXPECT_EQ(back.Text("edt_wdt1"), sms64);
    EXPECT_EQ(back.Text("edt_wdt2"), "kort");
    EXPECT_EQ(back.Text("edt_r2"), "");
    EXPECT_EQ(back.Text("edt_mm"), "9517");
}

TEST_F(FormConversion, ByteFieldsStoreTheLowEightBits)
{
    struct Row {
        const char* control;
        const char* text;
        int offset;
        std::uint8_t stored;
    };
    // Numbers outside a byte lose their upper bits: 256 is 0x100 and leaves 0x00, -1 leaves 0xFF.
    // SetRaw is needed to get them past the clamp.
    const Row rows[] = {
        {"edt_gkh1", "24", 4, 0x18},   {"edt_gkf1", "59", 5, 0x3B},   {"edt_xjsj", "240", 28, 0xF0},
        {"edt_gjh1", "-1", 12, 0xFF},  {"edt_gjf1", "256", 13, 0x00}, {"edt_dsh4", "8", 26, 0x08},
        {"edt_dsf4", "$1F", 27, 0x1F},
    };
    for (const Row& row : rows)
        form_.SetRaw(row.control, row.text);
    FormToImage(form_, image_);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        EXPECT_EQ(image_[row.offset], row.stored);
    }
}

TEST_F(FormConversion, AByteFieldThatIsNoNumberEndsTheConversionThere)
{
    form_.SetRaw("edt_gkh3", "abc"); // offset 8
    form_.SetRaw("edt_gkh1", "5");
    FormToImage(form_, image_);
    EXPECT_EQ(image_[4], 5);
    EXPECT_EQ(image_[7], 0);
    // Had the conversion gone on, the later time bytes would be 0x00 and byte 28 would be 0x18.
    for (int i = 8; i <= 28; ++i)
        EXPECT_EQ(image_[i], 0xFF) << "byte " << i;
}

TEST_F(FormConversion, ALongPasswordIsNeverWrittenPastItsField)
{
    form_.SetRaw("edt_mm", "123456");
    FormToImage(form_, image_);
    // None of the six digits is stored, not even the first four. Byte 4 is still converted, so
    // unlike a bad number, an overlong text does not end the conversion.
    EXPECT_EQ(Bytes(0, 4), std::string(4, '\xFF'));
    EXPECT_EQ(image_[4], 0x00);
}

TEST_F(FormConversion, UnwrittenBytesReadBackAsTheClampBounds)
{
    // Each byte field reads 255, which the form's clamp lowers to the field's bound; each text
    // field ends at its first byte.
    ImageToForm(image_, form_); // an all-0xFF image, as from a blank unit
    for (const MapField& field : MemoryMap) {
        SCOPED_TRACE(std::string(field.control));
        if (field.kind == FieldKind::Byte)
            EXPECT_EQ(form_.Text(field.control), std::to_string(field.upperBound));
        else
            EXPECT_EQ(form_.Text(field.control), "");
    }
}

TEST_F(FormConversion, ReadBackTakesPlainNumbersAndStopsTextsAtZeroOrFF)
{
    PutByte(image_, 0, 4);
    PutByte(image_, 8, 12);
    PutText(image_, "+47", 512);
    // The length is given because a string built from the bare literal would end at the embedded
    // zero.
    PutText(image_, std::string("ab\0cd", 5), 532);
    // The literal is split because c and d are hex digits and would be taken into the \xFF escape.
    PutText(image_,
            "ab\xFF"
            "cd",
            552);
    ImageToForm(image_, form_);
    EXPECT_EQ(form_.Text("edt_gkh1"), "0");
    EXPECT_EQ(form_.Text("edt_gjh1"), "8");
    EXPECT_EQ(form_.Text("edt_own"), "+47");
    EXPECT_EQ(form_.Text("edt_key1"), "ab");
    EXPECT_EQ(form_.Text("edt_key2"), "ab");
}

TEST(GetText, OutOfRangeGivesEmptyText)
{
    SettingsImage image{};
    image.fill('x');
    EXPECT_EQ(GetText(image, 0, 4), "xxxx");
    // Two of the four bytes lie inside the image, yet the result is empty and not cut short.
    EXPECT_EQ(GetText(image, ImageSize - 2, 4), "");
    EXPECT_EQ(GetText(image, -1, 4), "");
}
