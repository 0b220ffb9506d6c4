/*
 * Tests of the component text reader: round trips with the writer, the forms the grammar accepts,
 * strict and lenient error handling, the order of parent and loaded calls, and nesting limits. A
 * reader built with a null hook raises the first error. A hook answering true makes it log the
 * error, skip what it could not read and keep the skipped text for the writer. Grammar errors are
 * EParserError and carry a line number. The nesting tests call ParseComponentText directly, then
 * the readers on the same too-deep text.
 */
#include "ComponentErrors.h"
#include "ComponentTextReader.h"
#include "ComponentTextWriter.h"
#include "TestClasses.h"

#include <gtest/gtest.h>

using namespace vornal;
using namespace vornal::test;

namespace {

class ComponentTextReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Class names in the texts are resolved through the registry, so the classes must be
        // registered before reading. The event log is static, so it is cleared before every test.
        RegisterTestClasses();
        TTestWidget::events.clear();
    }

    // This splits at LF only, so CR characters stay inside the lines. The CR cases in
    // TextOutsideTheGrammarGivesTheLine therefore test the reader's own handling of line ends.
    static QStringList Text(const char* text) { return QString::fromUtf8(text).split(u'\n'); }

    // Reads leniently, collecting the errors.
    static QStringList ReadLenient(TTestWidget& root, const QStringList& lines)
    {
        // The hook answers true to each error, so reading goes on; Errors gives the messages in
        // the order they were met.
        TComponentTextReader reader([](const QString&) { return true; });
        reader.ReadRoot(root, lines);
        return reader.Errors();
    }
};

// A tree with every kind of value and nested children.
QStringList RichText()
{
    TTestWidget root;
    root.SetTag(-3);
    // At 100 characters plus a quote, CR LF and non-ASCII, the caption is written in several
    // pieces with codes. The 70-character list line is cut into pieces as well.
    root.caption = QString(100, 'q') + "'\r\n" + QString::fromUtf8("äΩ");
    root.visible = false;
    root.align = taRightJustify;
    root.color = 0x123456;
    root.styles = {fsItalic};
    root.ratio = 0.1;
    root.stamp = 45000.75;
    root.lines.SetStrings({"a", "", QString(70, 'l')});
    root.items.Add()->name = "one";
    root.items.Add()->size = 9;
    root.SetKind("net");
    root.Settings()->host = "h";
    root.Settings()->port = 3306;
    root.data = QByteArray(40, '\x7f');
    auto* panel = new TTestWidget(&root);
    panel->SetName("Panel1");
    panel->SetParentComponent(&root);
    // Chart1 is owned by root but parented by Panel1, so it is written inside Panel1's block. The
    // reader again makes root the owner of both, which gives the count of 2 checked at the end.
    auto* chart = new TTestWidget(&root);
    chart->SetName("Chart1");
    chart->SetParentComponent(panel);
    chart->color = clBtnFace;
    return WriteComponentText(root);
}

TEST_F(ComponentTextReaderTest, ReadsBackWhatTheWriterWrites)
{
    const QStringList text = RichText();
    TTestWidget root;
    TComponentTextReader(nullptr).ReadRoot(root, text);
    // Writing what was read gives the same lines as the first writing, so every value survived the
    // trip.
    EXPECT_EQ(WriteComponentText(root), text);

    EXPECT_EQ(root.Tag(), -3);
    EXPECT_EQ(root.caption.right(5), QString::fromUtf8("'\r\näΩ"));
    EXPECT_EQ(root.color, 0x123456);
    EXPECT_EQ(root.items.Count(), 2);
    EXPECT_EQ(root.Settings()->port, 3306);
    EXPECT_EQ(root.data, QByteArray(40, '\x7f'));
    ASSERT_EQ(root.kids.size(), 1u);
    EXPECT_EQ(root.kids[0]->Name(), "Panel1");
    ASSERT_EQ(root.kids[0]->kids.size(), 1u);
    EXPECT_EQ(root.kids[0]->kids[0]->color, clBtnFace);
    // Every block is owned by the root.
    EXPECT_EQ(root.ComponentCount(), 2);
}

TEST_F(ComponentTextReaderTest, AcceptsTheVariantsOfTheGrammar)
{
    TTestWidget root;
    // Keywords, class names and enumeration names are accepted in any case. Integers may be $
    // hexadecimal, and strings are joined from quoted pieces and # codes. Floats may have an
    // exponent or a d suffix. A binary value may span lines in mixed case, and "inline" opens a
    // child like "object". The [n] after a class or item is accepted and ignored here.
    TComponentTextReader(nullptr).ReadRoot(root, Text(R"(OBJECT Form1: ttestwidget [0]
  tag = $FF
  Caption = 'it''s'#$41 +
     #66'C'
  Color = $FF00000F
  Ratio = 1.5E2
  Stamp = 2d
  Visible = true
  Align = TACENTER
  Styles = []
  Items = <
    item [2]
      Name = 'x'
    end>
  Data = {0a0B
          0C}
  inline Child: TTestWidget
    Width = 1
  end
END)"));
    EXPECT_EQ(root.Name(), "Form1");
    EXPECT_EQ(root.Tag(), 255);
    // 'it''s' gives it's, the two codes give A and B, and 'C' ends the caption.
    EXPECT_EQ(root.caption, "it'sABC");
    EXPECT_EQ(root.color, clBtnFace);
    EXPECT_DOUBLE_EQ(root.ratio, 150);
    EXPECT_DOUBLE_EQ(root.stamp, 2);
    EXPECT_EQ(root.align, taCenter);
    EXPECT_EQ(root.items.Items(0)->name, "x");
    EXPECT_EQ(root.data, QByteArray::fromHex("0a0b0c"));
    ASSERT_EQ(root.kids.size(), 1u);
    EXPECT_EQ(root.kids[0]->width, 1);
}

TEST_F(ComponentTextReaderTest, TextsAndPathsMadeOfSeveralPiecesKeepEveryPiece)
{
    // Each list element is made of pieces like the next one; paths are
    // written with blanks; a kept line outlives the text it was read from.
    TTestWidget root;
    const QStringList errors = ReadLenient(root, Text(R"(object TTestWidget
  Caption = #39'a'#39 + 'b''c' +
    'd'
  Lines.Strings = (
    'one'#39
    'two'#39
    #51'x'
    'plain'
    'last' + ''''
    )
  Kind = 'net'
  Settings . Host = 'far'#33
  Settings.
    Port = 21
  Settings . Bogus = 'kept'
end)"));
    EXPECT_EQ(root.caption, "'a'b'cd");
    // Each list element is built from its own pieces. The last one, 'last' + '''', joins to last'.
    EXPECT_EQ(root.lines.ToStringList(), (QStringList{"one'", "two'", "3x", "plain", "last'"}));
    // Kind 'net' is read before the Settings lines and gives the object its Settings. In
    // kFaultyText the unknown class 'ftp' leaves Settings null, so those lines fail there.
    ASSERT_NE(root.Settings(), nullptr);
    EXPECT_EQ(root.Settings()->host, "far!");
    EXPECT_EQ(root.Settings()->port, 21);
    // The single error is the unknown Settings.Bogus. Its line is kept and written back with the
    // blanks removed from the path.
    ASSERT_EQ(errors.size(), 1);
    const QStringList written = WriteComponentText(root);
    EXPECT_TRUE(written.contains("  Settings.Bogus = 'kept'")) << written.join(u'\n').toStdString();
}

TEST_F(ComponentTextReaderTest, CollectionsAndListsAreReplacedByWhatIsRead)
{
    TTestWidget root;
    root.items.Add()->name = "old";
    root.lines.SetStrings({"old"});
    // The item and the line that were there before the read are dropped, not kept ahead of what is
    // read.
    TComponentTextReader(nullptr).ReadRoot(root, Text("object TTestWidget\n  Items = <>\n  Lines.Strings = (\n    'new')\nend"));
    EXPECT_EQ(root.items.Count(), 0);
    EXPECT_EQ(root.lines.ToStringList(), QStringList{"new"});
}

TEST_F(ComponentTextReaderTest, ParentIsGivenAfterPropertiesAndLoadedFollowsTheWholeRead)
{
    TTestWidget root;
    TComponentTextReader(nullptr).ReadRoot(root, Text(R"(object Root: TTestWidget
  object A: TTestWidget
    object A1: TTestWidget
    end
  end
  object B: TTestWidget
  end
end)"));
    // Each child gets its parent after its own properties, depth first in text order. Loaded runs
    // only after the whole text is read, for the root first and then for the children in the same
    // order.
    EXPECT_EQ(TTestWidget::events,
              (std::vector<QString>{"parent:A", "parent:A1", "parent:B", "loaded:Root", "loaded:A", "loaded:A1",
                                    "loaded:B"}));
    // The child was parented while still in csLoading. The flag is cleared on every component once
    // the read ends.
    EXPECT_TRUE(root.kids[0]->loadingWhenParented);
    EXPECT_FALSE(root.ComponentState() & csLoading);
    EXPECT_FALSE(root.kids[0]->ComponentState() & csLoading);
}

// Each kind of fault appears once: an unknown property on the object and on an item, a Kind naming
// no registered class, Settings lines that then have no target, a bad enumeration value and a
// child of an unknown class with its own child inside.
constexpr const char* kFaultyText = R"(object TTestWidget
  Caption = 'kept'
  Bogus = 12
  Items = <
    item
      Name = 'first'
      Colour = clRed
    end>
  Kind = 'ftp'
  Settings.Host = 'far'
  Settings.Port = 21
  object Good: TTestWidget
    Width = 5
    Align = taWrong
  end
  object Url1: TUnknownThing
    Url = 'http://x'
    object Inner: TTestWidget
    end
  end
  object Last: TTestWidget
  end
end)";

TEST_F(ComponentTextReaderTest, LenientReaderSkipsWhatItCannotReadAndReadsTheRest)
{
    TTestWidget root;
    QStringList errors = ReadLenient(root, Text(kFaultyText));

    // Messages keep the text's order. An unnamed object is named by its class and a named one by
    // its name. The unknown class gets a message without that prefix, and its inner TTestWidget
    // yields nothing because the whole block is skipped.
    EXPECT_EQ(errors, (QStringList{
                          "Error reading TTestWidget.Bogus: Property Bogus does not exist",
                          "Error reading TTestItem.Colour: Property Colour does not exist",
                          "Error reading TTestWidget.Kind: Class ftp not found",
                          "Error reading TTestWidget.Settings.Host: Invalid property path",
                          "Error reading TTestWidget.Settings.Port: Invalid property path",
                          "Error reading Good.Align: Invalid property value",
                          "Class TUnknownThing not found",
                      }));
    EXPECT_EQ(root.caption, "kept");
    EXPECT_EQ(root.items.Items(0)->name, "first");
    // Kind keeps the string even though no class of that name exists.
    EXPECT_EQ(root.kind, "ftp");
    EXPECT_EQ(root.Settings(), nullptr);
    ASSERT_EQ(root.kids.size(), 2u);
    EXPECT_EQ(root.kids[0]->width, 5);
    EXPECT_EQ(root.kids[1]->Name(), "Last");
    // Inner was never created, so the root does not own it; Last, after the skipped block, is
    // still read.
    EXPECT_EQ(root.FindComponent(u"Inner"), nullptr);
}

TEST_F(ComponentTextReaderTest, WritingAgainPutsBackWhatWasSkipped)
{
    TTestWidget root;
    ReadLenient(root, Text(kFaultyText));
    // Kept lines follow the object's own properties and children; a kept line
    // for a property the object writes itself (Kind, Align) is left out.
    EXPECT_EQ(WriteComponentText(root), Text(R"(object TTestWidget
  Caption = 'kept'
  Width = 0
  Align = taLeftJustify
  Items = <
    item
      Name = 'first'
      Size = 0
      Colour = clRed
    end>
  Kind = 'ftp'
  Bogus = 12
  Settings.Host = 'far'
  Settings.Port = 21
  object Good: TTestWidget
    Width = 5
    Align = taLeftJustify
    Items = <>
  end
  object Last: TTestWidget
    Width = 0
    Align = taLeftJustify
    Items = <>
  end
  object Url1: TUnknownThing
    Url = 'http://x'
    object Inner: TTestWidget
    end
  end
end)"));

    // Reading that text again gives the same text: nothing grows or is lost.
    TTestWidget again;
    // A second lenient read of the written text keeps the same lines, so kept lines are neither
    // doubled nor dropped on each cycle.
    ReadLenient(again, WriteComponentText(root));
    EXPECT_EQ(WriteComponentText(again), WriteComponentText(root));
}

TEST_F(ComponentTextReaderTest, StrictReaderRaisesTheFirstError)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Each text has more than one fault, and the message shows that the first one in text order is
    // raised. Clashing names are found ignoring case, as with "A" and "a". The root text must name
    // the root's own class.
    const Case cases[] = {
        {"object TTestWidget\n  Bogus = 1\n  object X: TNope\n  end\nend",
         "Error reading TTestWidget.Bogus: Property Bogus does not exist"},
        {"object TTestWidget\n  object X: TNope\n  end\n  object Y: TTestWidget\n    Bogus = 1\n  end\nend",
         "Class TNope not found"},
        {"object TTestWidget\n  Items = <\n    item\n      Size = 'x'\n    end>\nend",
         "Error reading TTestItem.Size: Invalid property value"},
        {"object TTestWidget\n  object A: TTestWidget\n  end\n  object a: TTestWidget\n  end\nend",
         "A component named a already exists"},
        {"object TOther\nend", "Invalid root class TOther (expected TTestWidget)"},
    };
    for (const Case& c : cases) {
        TTestWidget root;
        try {
            TComponentTextReader(nullptr).ReadRoot(root, Text(c.text));
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const EParserError&) {
            // These faults are all in meaning, not in grammar, so a parser error here is a
            // failure.
            ADD_FAILURE() << "parser error for " << c.text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        // csLoading is cleared on the root even when the read raises.
        EXPECT_FALSE(root.ComponentState() & csLoading);
    }
}

TEST_F(ComponentTextReaderTest, HookAnsweringFalseStopsAtThatError)
{
    TTestWidget root;
    QStringList seen;
    TComponentTextReader reader([&](const QString& message) {
        seen.append(message);
        return false;
    });
    // The hook answering false turns that error into EReadError, so the second unknown property is
    // never reached.
    EXPECT_THROW(reader.ReadRoot(root, Text("object TTestWidget\n  A = 1\n  B = 2\nend")), EReadError);
    EXPECT_EQ(seen, QStringList{"Error reading TTestWidget.A: Property A does not exist"});
}

TEST_F(ComponentTextReaderTest, TextOutsideTheGrammarGivesTheLine)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"thing TTestWidget\nend", "OBJECT expected on line 1"},
        {"object TTestWidget\n  Caption 'x'\nend", "'=' expected on line 2"},
        {"object TTestWidget\n  Width = 1\n  Caption = 'open\nend", "Invalid string constant on line 3"},
        {"object TTestWidget\n  Width = 1\n", "Identifier expected on line 3"},
        {"object TTestWidget\n  Caption = 'a' +\n  5\nend", "String expected on line 3"},
        {"object TTestWidget\n  Items = <\n    thing\n  >\nend", "item expected on line 3"},
        {"object TTestWidget\n  Data = {0A0}\nend", "Invalid binary value on line 2"},
        {"object TTestWidget\n  Width = 99999999999999999999\nend",
         "'99999999999999999999' is not a valid integer value on line 2"},
        {"object TTestWidget\n  Width = )\nend", "Invalid property value on line 2"},
        // CR LF and a lone CR end lines as LF does, inside binary values too.
        {"object TTestWidget\r\n  Width = 1\r\n  Caption 'x'\r\nend", "'=' expected on line 3"},
        {"object TTestWidget\r  Width = 1\r  Caption 'x'\rend", "'=' expected on line 3"},
        {"object TTestWidget\n  Data = {\r0A\r00}\n  Width = )\nend", "Invalid property value on line 5"},
        {"object TTestWidget\n  Width = 1234567890123456789012345678901234567890123456789012345678901234567890\nend",
         "'1234567890123456789012345678901234567890123456789012345678901234567890' is not a valid integer value on "
         "line 2"},
    };
    for (const Case& c : cases) {
        TTestWidget root;
        root.caption = "untouched";
        try {
            TComponentTextReader([](const QString&) { return true; }).ReadRoot(root, Text(c.text));
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const EParserError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        // The caption stays untouched, even where a Caption value has begun, so nothing from a
        // text with a grammar error reaches the root.
        EXPECT_EQ(root.caption, "untouched");
    }
}

TEST_F(ComponentTextReaderTest, RootNameIsMadeUniqueAmongItsOwnersComponents)
{
    TComponent owner;
    auto* other = new TTestWidget(&owner);
    other->SetName("Dash");
    auto* root = new TTestWidget(&owner);
    // "Dash" is already taken among the owner's components, so the root receives "Dash_1".
    TComponentTextReader(nullptr).ReadRoot(*root, Text("object Dash: TTestWidget\nend"));
    EXPECT_EQ(root->Name(), "Dash_1");
}

} // namespace

namespace {

// Texts nesting `levels` openers, each on a line of its own.
QString NestedObjects(int levels)
{
    QString text;
    for (int i = 0; i < levels; ++i)
        text += QStringLiteral("object O%1: TTestWidget\n").arg(i);
    return text + QStringLiteral("end\n").repeated(levels);
}

// Lists inside the root object from line 3 on; `innermost` stands in the deepest one.
QString NestedLists(int levels, const QString& innermost)
{
    return "object TTestWidget\n  Strings =\n" + QStringLiteral("(\n").repeated(levels) + innermost + "\n"
        + QStringLiteral(")\n").repeated(levels) + "end\n";
}

// Collections inside the root object, each in an item of the one around it:
// the k-th opens on line 2k.
QString NestedCollections(int levels)
{
    return "object TTestWidget\n" + QStringLiteral("  P = <\n  item\n").repeated(levels - 1) + "  P = <>\n"
        + QStringLiteral("  end>\n").repeated(levels - 1) + "end\n";
}

} // namespace

TEST(ComponentTextNesting, TheLimitIsReadAndOneLevelMoreIsRefusedWithItsLine)
{
    // The root object is the first level: 256 levels in all are read; the
    // error names the line of the first opener too many.
    struct Case {
        const char* what;
        QString text;
        int line; // 0: read
    };
    const Case cases[] = {
        {"objects at the limit", NestedObjects(256), 0},
        {"objects past the limit", NestedObjects(257), 257},
        {"lists at the limit", NestedLists(255, "'x'"), 0},
        {"lists past the limit", NestedLists(256, "'x'"), 258},
        {"collections at the limit", NestedCollections(255), 0},
        {"collections past the limit", NestedCollections(256), 512},
        {"binary at the limit", NestedLists(255, "{00FF}"), 0},
        {"binary past the limit", NestedLists(256, "{00FF}"), 258},
        {"30,000 lists", NestedLists(30000, "'x'"), 258},
    };
    for (const Case& c : cases) {
        try {
            ParseComponentText(c.text);
            EXPECT_EQ(c.line, 0) << c.what << " was read";
        } catch (const EParserError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Nesting too deep on line %1").arg(c.line)) << c.what;
            EXPECT_EQ(e.line(), c.line) << c.what;
        }
    }
}

TEST(ComponentTextNesting, ReadersRefuseTooDeepTextsStrictOrLenient)
{
    // 30,000 "(" in a 60 KB file: the reader's own error, however lenient.
    const QStringList lines = NestedLists(30000, "'x'").split(u'\n');
    for (const bool lenient : {false, true}) {
        TTestWidget root;
        // A default-constructed hook makes the reader strict. In both modes the nesting error is
        // raised as a parser error and never collected.
        TComponentTextReader reader(lenient ? TComponentTextReader::ErrorHook([](const QString&) { return true; })
                                            : TComponentTextReader::ErrorHook());
        try {
            reader.ReadRoot(root, lines);
            ADD_FAILURE() << "accepted";
        } catch (const EParserError& e) {
            EXPECT_EQ(e.message(), "Nesting too deep on line 258");
        }
    }
}
