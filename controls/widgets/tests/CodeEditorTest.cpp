// The wizards' code editor: highlighting per mode, the completion list and
// the help key.
#include "WidgetTestSupport.h"
#include "dsCodeEditor.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexersql.h>

#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace vornal::test;

// StyleAt takes a byte position in the UTF-8 text. The word's character index is therefore turned
// into bytes by encoding the text before it. The word must be present.
int StyleOf(const TdsCodeEditor& editor, const QString& word)
{
    const qsizetype at = editor.text().indexOf(word);
    EXPECT_GE(at, 0) << word.toStdString();
    return editor.StyleAt(int(editor.text().left(at).toUtf8().size()));
}

TEST(CodeEditor, SqlTextIsHighlightedInTheWizardColours)
{
    TdsCodeEditor editor(TCodeEditorMode::SQL);
    editor.setText(QStringLiteral("select Name from t -- note\nwhere Amount > 42 and Name = 'Ann' /* block */"));
    struct Case {
        const char* word;
        int style;
        QColor colour;
    };
    // For each word, the style the lexer gave it is checked, along with that style's colour. An
    // invalid QColor skips the colour check, as for a plain identifier.
    const Case cases[] = {
        {"select", QsciLexerSQL::Keyword, QColor(0, 0, 0x80)},
        {"where", QsciLexerSQL::Keyword, QColor(0, 0, 0x80)},
        {"42", QsciLexerSQL::Number, QColor(0, 0, 0xFF)},
        {"'Ann'", QsciLexerSQL::SingleQuotedString, QColor(0xFF, 0, 0)},
        {"-- note", QsciLexerSQL::CommentLine, QColor(0, 0x80, 0)},
        {"/* block", QsciLexerSQL::Comment, QColor(0, 0x80, 0)},
        {"Amount", QsciLexerSQL::Identifier, QColor()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const int style = StyleOf(editor, QString::fromLatin1(c.word));
        EXPECT_EQ(style, c.style);
        if (c.colour.isValid()) {
            EXPECT_EQ(editor.lexer()->color(style), c.colour);
        }
    }
    // All three margins have zero width. The font is fixed pitch, either by the font's own flag or
    // by the font that actually resolves.
    EXPECT_EQ(editor.marginWidth(0) + editor.marginWidth(1) + editor.marginWidth(2), 0);
    EXPECT_TRUE(editor.lexer()->defaultFont().fixedPitch() ||
                QFontInfo(editor.lexer()->defaultFont()).fixedPitch());
}

TEST(CodeEditor, ExpressionModeHighlightsTheEnvironmentsFunctionsOnly)
{
    // In expression mode, only the words passed to SetKeywords are keywords, and they match
    // without regard to case (upper matches UPPER). The SQL word select stays an identifier.
    // Switching the mode to HTML installs the HTML lexer.
    TdsCodeEditor editor(TCodeEditorMode::Expression);
    editor.SetKeywords({"UPPER", "YEAR"});
    editor.setText(QStringLiteral("upper(Name) + YEAR(select)"));
    EXPECT_EQ(StyleOf(editor, "upper"), QsciLexerSQL::Keyword);
    EXPECT_EQ(StyleOf(editor, "YEAR"), QsciLexerSQL::Keyword);
    EXPECT_EQ(StyleOf(editor, "select"), QsciLexerSQL::Identifier);

    editor.SetMode(TCodeEditorMode::HTML);
    EXPECT_NE(dynamic_cast<QsciLexerHTML*>(editor.lexer()), nullptr);
}

TEST(CodeEditor, CompletionShowsTheMatchingNamesAndReplacesTheTypedWord)
{
    TdsCodeEditor editor(TCodeEditorMode::SQL);
    showActive(&editor);
    QStringList asked;
    // The callback receives the text before the cursor. After a trailing "." it offers column
    // names, otherwise table names.
    editor.OnCompletion = [&](const QString& before) {
        asked.append(before);
        return before.endsWith('.') ? QStringList{"Amount", "Name"} : QStringList{"Orders", "Customers", "old"};
    };
    editor.setText(QStringLiteral("select * from o"));
    editor.setCursorPosition(0, 15);
    key(&editor, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(asked, QStringList{"select * from o"});
    // The names are filtered by the typed word "o" without regard to case, so Customers drops out.
    // Activating an entry replaces the typed word.
    EXPECT_EQ(editor.Proposals(), QStringList({"Orders", "old"}));
    EXPECT_TRUE(editor.isListActive());
    emit editor.userListActivated(1, QStringLiteral("Orders"));
    EXPECT_EQ(editor.text(), "select * from Orders");

    // A "." typed opens the list by itself.
    editor.cancelList();
    key(&editor, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    EXPECT_EQ(editor.text(), "select * from Orders.");
    EXPECT_EQ(editor.Proposals(), QStringList({"Amount", "Name"}));

    // Nothing matching: no list.
    editor.cancelList();
    // With no proposal matching "zz", no list opens.
    editor.setText(QStringLiteral("zz"));
    editor.setCursorPosition(0, 2);
    editor.ShowCompletion();
    EXPECT_TRUE(editor.Proposals().isEmpty());
    EXPECT_FALSE(editor.isListActive());
}

TEST(CodeEditor, CtrlF1AsksForHelpAndF1IsLeftToTheWindow)
{
    // F1 is not handled by the editor. Ctrl+F1 raises HelpRequested and inserts no text.
    TdsCodeEditor editor;
    int help = 0;
    QObject::connect(&editor, &TdsCodeEditor::HelpRequested, [&] { ++help; });
    key(&editor, Qt::Key_F1);
    EXPECT_EQ(help, 0);
    key(&editor, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(help, 1);
    EXPECT_TRUE(editor.text().isEmpty());
}

} // namespace
} // namespace vornal
