/*
 * Checks the conversion between Windows code page 1252 and Qt strings both ways: the whole byte
 * range there and back, chosen bytes against their characters, and characters that have no byte.
 */
#include "cp1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1252, EveryByteSurvivesARoundTrip)
{
    std::string all;
    // The counter is an int because an unsigned byte would wrap to 0 before reaching 256 and the
    // loop would not end.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const QString text = FromCp1252(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(ToCp1252(text), all);
}

TEST(Cp1252, MapsTheCharactersOfTheWindowsCodePage)
{
    struct Case {
        char byte;
        char16_t character;
    };
    const Case
        cases[] =
            {
                {'A', u'A'},    {'\xE6', u'æ'},      {'\xF8', u'ø'},      {'\xE5', u'å'},
                {'\xC6', u'Æ'}, {'\x80', u'€'},      {'\x8A', u'Š'},      {'\x96', u'–'},
                {'\x9F', u'Ÿ'}, {'\xA0', u'\u00A0'}, {'\x81', u'\u0081'}, // undefined in the code page: kept as its
                                                                          // control character
            };
    for (const Case& c : cases) {
        // Going through unsigned char makes the trace show 230 for \xE6 whether or not char is
        // signed.
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.byte)));
        EXPECT_EQ(FromCp1252(std::string(1, c.byte)), QString(QChar(c.character)));
        EXPECT_EQ(ToCp1252(QString(QChar(c.character))), std::string(1, c.byte));
    }
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach)
{
    EXPECT_EQ(ToCp1252(QStringLiteral("a\u03A9b")), "a?b");
    EXPECT_EQ(ToCp1252(QStringLiteral("x\U0001F600y")), "x?y"); // one character, two UTF-16 units
    // Byte 0x80 is the euro sign, so U+0080 has no byte left, unlike U+0081 above.
    EXPECT_EQ(ToCp1252(QStringLiteral("\u0080")), "?");         // a C1 control the code page replaced
}

} // namespace
