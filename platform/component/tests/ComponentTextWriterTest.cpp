/*
 * Tests of the component text writer: defaults that are left out, the order of properties, quoting
 * and codes in strings, cutting into 64-character pieces, nested children, redeclared properties,
 * float text and encoding into a code page. Most tests build a TTestWidget tree in code and
 * compare WriteComponentText line by line with expected lines made by Lines. The encoding tests
 * write one tree through a TTextOutput with a TCodePageEncoder, and once as plain text. They check
 * that the bytes equal EncodeText applied to the plain text, and that a written file holds the
 * same bytes.
 */
#include "CodePage.h"
#include "ComponentTextReader.h"
#include "ComponentTextWriter.h"
#include "TestClasses.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vornal;
using namespace vornal::test;

namespace {

// The literals are read as UTF-8, so expected lines with non-ASCII characters compare equal to the
// written QStrings.
QStringList Lines(std::initializer_list<const char*> lines)
{
    QStringList result;
    for (const char* line : lines)
        result.append(QString::fromUtf8(line));
    return result;
}

TEST(ComponentTextWriter, WritesOnlyWhatDiffersFromDeclaredDefaults)
{
    TTestWidget root;
    // Tag 0, Visible True (its default), clNone (its default), an empty set,
    // empty caption, zero floats, empty string list and empty binary are not
    // written; Width and Align have no default and always are; the collection
    // is always written.
    EXPECT_EQ(WriteComponentText(root), Lines({
                                            "object TTestWidget",
                                            "  Width = 0",
                                            "  Align = taLeftJustify",
                                            "  Items = <>",
                                            "end",
                                        }));
}

TEST(ComponentTextWriter, WritesEveryKindInDeclarationOrder)
{
    TTestWidget root;
    root.SetName("Main");
    root.SetTag(7);
    root.visible = false;
    root.width = -12;
    root.align = taCenter;
    root.color = clBtnFace;
    root.styles = {fsBold, fsUnderline};
    root.ratio = 5;
    root.stamp = 45000.25;
    root.lines.SetStrings({"select *", "from t"});
    TTestItem* first = root.items.Add();
    first->name = "a";
    first->size = 3;
    root.items.Add()->align = taRightJustify;
    root.SetKind("net");
    root.Settings()->host = "db";
    root.Settings()->params.SetStrings({"x=1"});
    root.data = QByteArray::fromHex("00FF10");

    // Tag, from the ancestor, comes first, and the rest follow the declaration order. A string
    // list ends with ")" on its last element. Port has no default and is written at 0, as is an
    // item's Size. Floats get 18 decimals, with a d suffix for Stamp. A binary value starts on a
    // line of its own.
    EXPECT_EQ(WriteComponentText(root), Lines({
                                            "object Main: TTestWidget",
                                            "  Tag = 7",
                                            "  Visible = False",
                                            "  Width = -12",
                                            "  Align = taCenter",
                                            "  Color = clBtnFace",
                                            "  Styles = [fsBold, fsUnderline]",
                                            "  Ratio = 5.000000000000000000",
                                            "  Stamp = 45000.250000000000000000d",
                                            "  Lines.Strings = (",
                                            "    'select *'",
                                            "    'from t')",
                                            "  Items = <",
                                            "    item",
                                            "      Name = 'a'",
                                            "      Size = 3",
                                            "    end",
                                            "    item",
                                            "      Size = 0",
                                            "      Align = taRightJustify",
                                            "    end>",
                                            "  Kind = 'net'",
                                            "  Settings.Host = 'db'",
                                            "  Settings.Port = 0",
                                            "  Settings.Params.Strings = (",
                                            "    'x=1')",
                                            "  Data = {",
                                            "    00FF10}",
                                            "end",
                                        }));
}

TEST(ComponentTextWriter, QuotesControlCharactersAndQuotesAsCodes)
{
    struct Case {
        QString caption;
        const char* line;
    };
    // A quote or control character ends the quoted run and is written as a decimal # code. A
    // string made only of such characters has no quotes at all. Characters of the files' code page
    // stay inside the quotes, and others become codes.
    const Case cases[] = {
        {"It's", "  Caption = 'It'#39's'"},
        {"a\r\nb", "  Caption = 'a'#13#10'b'"},
        {"'", "  Caption = #39"},
        {"\t", "  Caption = #9"},
        {QString::fromUtf8("Grüße"), "  Caption = 'Grüße'"},
        {QString::fromUtf8("€"), "  Caption = '€'"},  // in the files' code page
        {QString::fromUtf8("Ω"), "  Caption = #937"}, // not in it
    };
    for (const Case& c : cases) {
        TTestWidget root;
        root.caption = c.caption;
        EXPECT_EQ(WriteComponentText(root).at(1), QString::fromUtf8(c.line)) << c.caption.toStdString();
    }
}

TEST(ComponentTextWriter, CutsLongStringsIntoPiecesOf64)
{
    TTestWidget root;
    // 64 + 64 + 22 characters give three pieces. They start one level below "Caption = " and are
    // joined by " +".
    root.caption = QString(64, 'a') + QString(64, 'b') + QString(22, 'c');
    root.lines.SetStrings({QString(65, 'x')});
    QStringList lines = WriteComponentText(root);
    EXPECT_EQ(lines.mid(1, 4), (QStringList{
                                   "  Caption = ",
                                   "    '" + QString(64, 'a') + "' +",
                                   "    '" + QString(64, 'b') + "' +",
                                   "    '" + QString(22, 'c') + "'",
                               }));
    // A long list element starts one level below its own (blank) line.
    EXPECT_EQ(lines.mid(7, 4), (QStringList{
                                   "  Lines.Strings = (",
                                   "    ",
                                   "      '" + QString(64, 'x') + "' +",
                                   "      'x')",
                               }));
}

// The quote's #39 counts as one character, so 63 a's and the quote fill the first 64-character
// piece and "bc" goes to the next.
TEST(ComponentTextWriter, PieceLengthCountsCodedCharactersAsOne)
{
    TTestWidget root;
    root.caption = QString(63, 'a') + "'" + "bc";
    QStringList lines = WriteComponentText(root);
    EXPECT_EQ(lines.mid(1, 3), (QStringList{
                                   "  Caption = ",
                                   "    '" + QString(63, 'a') + "'#39 +",
                                   "    'bc'",
                               }));
}

TEST(ComponentTextWriter, WritesChildrenNestedWithTheirOwnChildren)
{
    TTestWidget root;
    auto* panel = new TTestWidget(&root);
    panel->SetName("Panel1");
    panel->SetParentComponent(&root);
    panel->width = 300;
    auto* item = new TTestWidget(&root);
    item->SetName("Item1");
    // Both children are owned by root, but Item1's parent is Panel1, so its block is written
    // inside Panel1's.
    item->SetParentComponent(panel);
    item->caption = "Sales";

    EXPECT_EQ(WriteComponentText(root), Lines({
                                            "object TTestWidget",
                                            "  Width = 0",
                                            "  Align = taLeftJustify",
                                            "  Items = <>",
                                            "  object Panel1: TTestWidget",
                                            "    Width = 300",
                                            "    Align = taLeftJustify",
                                            "    Items = <>",
                                            "    object Item1: TTestWidget",
                                            "      Caption = 'Sales'",
                                            "      Width = 0",
                                            "      Align = taLeftJustify",
                                            "      Items = <>",
                                            "    end",
                                            "  end",
                                            "end",
                                        }));
}

TEST(ComponentTextWriter, RedeclaredPropertiesKeepTheirPlace)
{
    TTestPlainWidget plain;
    plain.caption = "c";
    plain.width = 4;
    plain.align = taCenter;
    // Width keeps its inherited place between Caption and Items, and Extra, declared by this
    // class, follows them. Align is not written, even though it is set to taCenter.
    EXPECT_EQ(WriteComponentText(plain), Lines({
                                             "object TTestPlainWidget",
                                             "  Caption = 'c'",
                                             "  Width = 4",
                                             "  Items = <>",
                                             "  Extra = 0",
                                             "end",
                                         }));
    // In this class Width has a default of 0, so a zero Width is left out here; the ancestor's
    // Width has no default and is always written.
    plain.width = 0;
    EXPECT_FALSE(WriteComponentText(plain).contains("  Width = 0"));
    // The ancestor's description is unchanged.
    EXPECT_FALSE(TTestWidget::StaticClassInfo().FindProperty(u"Width")->defaultValue.has_value());
}

// Objects nested deeper than the usual indents, with text of every sort.
QString DeepText(int depth)
{
    // Codes and characters outside some code pages are repeated at every level, so each code page
    // meets both kinds.
    const QString caption = QString::fromUtf8("'Gr\u00fc\u00dfe \u20ac \u0160'#937#55357#56832#9");
    QString text;
    for (int level = 0; level < depth; ++level) {
        const QString indent(2 * level, u' ');
        text += indent + QStringLiteral("object Level%1: TThing\n").arg(level);
        text += indent + QStringLiteral("  Caption = ") + caption + u'\n';
        text += indent + QStringLiteral("  Styles = [fsBold, fsItalic]\n");
        text += indent + QStringLiteral("  Lines.Strings = (\n") + indent + QStringLiteral("    'a'\n") + indent +
                QStringLiteral("    ") + caption + QStringLiteral(")\n");
        text += indent + QStringLiteral("  Items = <\n") + indent + QStringLiteral("    item\n") + indent +
                QStringLiteral("      Ratio = 0.5\n") + indent + QStringLiteral("    end>\n");
        text += indent + QStringLiteral("  Data = {\n") + indent + QStringLiteral("    00FF10}\n");
    }
    for (int level = depth - 1; level >= 0; --level)
        text += QString(2 * level, u' ') + QStringLiteral("end\n");
    return text;
}

TEST(ComponentTextWriter, EncodedOutputIsTheTextInTheCodePage)
{
    const TTextTree tree = ParseComponentText(DeepText(20));
    TTextOutput text;
    text.WriteObject(tree.Root());
    // At depth 20 the deepest Caption is indented by 2 × 19 + 2 = 40 spaces.
    ASSERT_TRUE(text.Text().contains(QString(40, u' ') + "Caption")) << "deeper than the usual indents";
    // For each code page, encoding while writing must give the same bytes as writing plain text
    // and encoding it afterwards.
    for (const char* codePage : {"WINDOWS-1252", "WINDOWS-1250", "UTF-8", "IBM037"}) {
        TTextOutput encoded{TCodePageEncoder(codePage)};
        encoded.WriteObject(tree.Root());
        EXPECT_EQ(encoded.TakeBytes(), EncodeText(text.Text(), codePage)) << codePage;
    }
}

TEST(ComponentTextWriter, FileHoldsTheTextInTheCodePage)
{
    RegisterTestClasses();
    TTestWidget root;
    // Kept lines of what could not be read, nested objects, every kind.
    TComponentTextReader([](const QString&) { return true; }).ReadRoot(root, QStringList{
        "object TTestWidget",
        "  Bogus = 'B\u00e4r'",
        "  Kind = 'net'",
        "  Settings.Host = 'db'",
        "  object Url1: TUnknownThing",
        "    Url = 'http://x'",
        "  end",
        "end",
    });
    root.caption = QString::fromUtf8("Gr\u00fc\u00dfe \u20ac \u03a9\U0001F600 it's") + QString(70, u'x');
    root.color = clBtnFace;
    root.styles = {fsBold, fsUnderline};
    root.stamp = 45000.25;
    root.lines.SetStrings({"select *", QString::fromUtf8("from \u0160")});
    root.items.Add()->name = "a";
    root.data = QByteArray::fromHex("00FF10");
    TTestWidget* parent = &root;
    // Every level is owned by root but parented by the level before, giving a chain 20 objects
    // deep.
    for (int level = 0; level < 20; ++level) {
        auto* child = new TTestWidget(&root);
        child->SetName(QStringLiteral("Level%1").arg(level));
        child->SetParentComponent(parent);
        child->color = 0x123456;
        parent = child;
    }

    QTemporaryDir dir;
    const QString file = dir.filePath("Root.vdash");
    WriteComponentFile(file, root);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file's bytes equal the component text encoded with EncodeText's default code page.
    EXPECT_EQ(written.readAll(), EncodeText(ComponentText(root)));
}

TEST(FloatToText, EighteenDecimalsFromSixteenSignificantDigits)
{
    struct Case {
        double value;
        TFloatKind kind;
        const char* text;
    };
    // Every value is written with 18 decimals from 16 significant digits, so 1/3 ends in zeros. A
    // value with too many integer digits, or one that would show only zeros, switches to exponent
    // form. Single, Currency and Date add the suffixes s, c and d.
    const Case cases[] = {
        {5, TFloatKind::Double, "5.000000000000000000"},
        {0.1, TFloatKind::Double, "0.100000000000000000"},
        {-2.5, TFloatKind::Double, "-2.500000000000000000"},
        {1.0 / 3, TFloatKind::Double, "0.333333333333333300"},
        {123456789.125, TFloatKind::Double, "123456789.125000000000000000"},
        {0.00012, TFloatKind::Double, "0.000120000000000000"},
        {1.5e-20, TFloatKind::Double, "1.5E-20"},             // would be all zeros in 18 decimals
        {1.5e20, TFloatKind::Double, "1.5E+20"},          // more integer digits than the precision
        {0.1f, TFloatKind::Single, "0.100000000000000000s"},
        {12.5, TFloatKind::Currency, "12.500000000000000000c"},
        {45000.5, TFloatKind::Date, "45000.500000000000000000d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToText(c.value, c.kind), QString::fromLatin1(c.text)) << c.value;
}

} // namespace
