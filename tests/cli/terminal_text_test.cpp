// Outside text on its way to JSON and to the terminal.
#include "platform/json_text.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

TEST(OutsideText, JsonAndTerminalForms) {
    struct Case {
        std::string text, json, terminal;
    };
    const Case cases[] = {
        {"plain \"q\" \\", R"("plain \"q\" \\")", "plain \"q\" \\"},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e", "\"\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e\"",
         "\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e"},                                     // whole UTF-8 passes
        {"a\x1b[2Jb\x07", R"("a\u001b[2Jb\u0007")", R"(a\x1b[2Jb\x07)"},             // C0
        {"x\x7f\xc2\x9b", R"("x\u007f\u009b")", R"(x\x7f\u009b)"},                   // DEL and C1
        {"t\tn\n", R"("t\tn\n")", R"(t\x09n\x0a)"},
        {"\xff\xfe", R"("\ufffd\ufffd")", R"(\xff\xfe)"},                            // not UTF-8
        {"\xc3", R"("\ufffd")", R"(\xc3)"},                                          // cut short
        {"\xc0\xaf", R"("\ufffd\ufffd")", R"(\xc0\xaf)"},                            // overlong '/'
        {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")", R"(\xed\xa0\x80)"},              // surrogate
        {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")", R"(\xf4\x90\x80\x80)"},  // above U+10FFFF
        {"\xe2\x82" "A", R"("\ufffd\ufffdA")", R"(\xe2\x82A)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonString(c.text), c.json) << c.text;
        EXPECT_EQ(TerminalText(c.text), c.terminal) << c.text;
    }
    EXPECT_EQ(TerminalText("Error: gone\n!\n", /*keepNewlines=*/true), "Error: gone\n!\n");
}

}  // namespace
}  // namespace velmora::platform
