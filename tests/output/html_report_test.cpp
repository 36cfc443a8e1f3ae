#include "output/html_report.h"

#include <gtest/gtest.h>

#include <string>

#include "output/sha256.h"

namespace tovelmark::output {
namespace {

// The digests of FIPS 180-2's examples and of the lengths around a block's padding, as sha256sum
// prints them.
TEST(Sha256, KnownDigests) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* digest;
    };
    const Case cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"55 bytes", std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {"64 bytes", std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {"a million", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Sha256Hex(c.bytes), c.digest) << c.name;
}

// No byte of a name can open a tag, end an attribute or smuggle a control character.
TEST(HtmlEscape, MarkupBecomesText) {
    EXPECT_EQ(html::Escape("<script>alert(1)</script>.txt"), "&lt;script&gt;alert(1)&lt;/script&gt;.txt");
    EXPECT_EQ(html::Escape("a\"b'c&d"), "a&quot;b&#39;c&amp;d");
    EXPECT_EQ(html::Escape(std::string("x\x1b[31my\x7f", 8)), "x\xEF\xBF\xBD[31my\xEF\xBF\xBD");
    EXPECT_EQ(html::Escape("Zéro – ok"), "Zéro – ok");
}

// A document with every part: one script (the sorting), nothing loaded from elsewhere, the text
// escaped wherever it goes.
TEST(HtmlDocument, SelfContained) {
    html::Document doc("<b>Titel</b>");
    doc.Section("Teil <1>", "teil");
    doc.Facts({{"Datei", "<img src=x>"}});
    doc.Table("t", {{"Name", false}, {"Wert", true}}, {{{"<i>", std::nullopt}, {"1,5", 1.5}}});
    doc.Figure(html::IntervalChart({{"<x>", "1", 0.5, 0.4, 0.6, std::nullopt, std::nullopt}}, 1, true), "<c>");
    const std::string page = doc.Finish();
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find("<i>"), std::string::npos);
    EXPECT_NE(page.find("&lt;img src=x&gt;"), std::string::npos);
    EXPECT_NE(page.find("data-v=\"1.5\""), std::string::npos);
    std::size_t scripts = 0;
    for (std::size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1)) ++scripts;
    EXPECT_EQ(scripts, 1u);
    EXPECT_EQ(page.find("http:"), page.find("http://www.w3.org/2000/svg"));  // the SVG namespace only
    EXPECT_EQ(page.find("https:"), std::string::npos);
}

}  // namespace
}  // namespace tovelmark::output
