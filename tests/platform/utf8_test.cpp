#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

TEST(Utf8, ValidSequencesOnly)
{
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"Blue sky.bmp", true},
        {"P\xc3\xa9", true},            // é
        {"\xf0\x9f\x98\x80", true},     // U+1F600
        {"\xf4\x8f\xbf\xbf", true},     // U+10FFFF
        {"P\xe9", false},               // Latin-1
        {"\xc3", false},                // cut
        {"\xe2\x82", false},            // cut
        {"\x80", false},                // stray continuation
        {"\xc0\xaf", false},            // overlong /
        {"\xe0\x80\xaf", false},        // overlong /
        {"\xed\xa0\x80", false},        // surrogate
        {"\xf4\x90\x80\x80", false},    // past U+10FFFF
        {"\xf8\x88\x80\x80\x80", false} // five bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);

    std::string s = "a\xc3\xa9\xff";
    size_t i = 1;
    EXPECT_EQ(platform::DecodeUtf8(s, i), std::optional<char32_t>(0xe9));
    EXPECT_EQ(i, 3u);
    EXPECT_FALSE(platform::DecodeUtf8(s, i));
    EXPECT_EQ(i, 3u);
}
