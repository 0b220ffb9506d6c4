/*
 * Checks htmlEscape: the markup characters become entities, and control characters other than tab,
 * CR and LF become U+FFFD. Non-ASCII text, including surrogate pairs, passes through unchanged.
 */
#include "HtmlText.h"

#include <gtest/gtest.h>

using namespace vornal;

TEST(HtmlEscape, MarkupCharactersAndControlBytes)
{
    const struct {
        QString text;
        QString html;
    } cases[] = {
        {"plain", "plain"},
        {"<b a=\"1\">'x' & y</b>", "&lt;b a=&quot;1&quot;&gt;&#39;x&#39; &amp; y&lt;/b&gt;"},
        {QString::fromLatin1("a\0b\x1b[31m\x7f", 9), QString::fromUtf16(u"a\uFFFDb\uFFFD[31m\uFFFD")},
        {"tab\tline\r\nend", "tab\tline\r\nend"},
        {QString::fromUtf16(u"\u00e4\u20ac\U0001F600"), QString::fromUtf16(u"\u00e4\u20ac\U0001F600")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(htmlEscape(c.text), c.html) << c.text.toStdString();
}
