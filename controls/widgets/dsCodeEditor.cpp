/*
 * A QScintilla editor that switches its lexer by mode and offers a completion list. SetMode and
 * SetKeywords rebuild the lexer through ApplyLexer; Expression mode uses the SQL lexer with the
 * caller's words as its keywords. Ctrl+Space or a typed "." runs ShowCompletion, which asks
 * OnCompletion for names, keeps those that start with the word before the caret and stores them in
 * proposals_. Picking one calls CompletionChosen, which selects from WordStart to the caret and
 * replaces that span.
 */
#include "dsCodeEditor.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexersql.h>

#include <QFontDatabase>
#include <QKeyEvent>

namespace vornal {

namespace {

// The SQL lexer with the caller's words as its only keywords.
class TExpressionLexer : public QsciLexerSQL {
public:
    explicit TExpressionLexer(const QStringList& Words, QObject* parent) : QsciLexerSQL(parent)
    {
        // The words become one lower-case, space-separated list held as bytes, so constData stays
        // valid for as long as the lexer lives.
        words_ = Words.join(QLatin1Char(' ')).toLower().toUtf8();
    }
    // Set 1 is the SQL lexer's keyword set; returning null for every other set leaves them empty.
    const char* keywords(int Set) const override { return Set == 1 ? words_.constData() : nullptr; }

private:
    QByteArray words_;
};

void ColourSqlStyles(QsciLexerSQL& lexer)
{
    const QColor green(0x00, 0x80, 0x00), navy(0x00, 0x00, 0x80), blue(0x00, 0x00, 0xFF), red(0xFF, 0x00, 0x00);
    for (int style : {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc,
                      QsciLexerSQL::CommentLineHash, QsciLexerSQL::PlusComment})
        lexer.setColor(green, style);
    lexer.setColor(navy, QsciLexerSQL::Keyword);
    lexer.setColor(blue, QsciLexerSQL::Number);
    lexer.setColor(red, QsciLexerSQL::SingleQuotedString);
    lexer.setColor(red, QsciLexerSQL::DoubleQuotedString);
}

bool IsCompletionWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

TdsCodeEditor::TdsCodeEditor(TCodeEditorMode Mode, QWidget* parent) : QsciScintilla(parent), mode_(Mode)
{
    setUtf8(true);
    // Margins 0 to 4 are all set to zero width, so no line numbers, symbols or fold marks are
    // shown.
    for (int margin = 0; margin < 5; ++margin)
        setMarginWidth(margin, 0);
    setFolding(NoFoldStyle);
    setWrapMode(WrapNone);
    setAutoIndent(true);
    ApplyLexer();
    connect(this, &QsciScintilla::userListActivated, this, &TdsCodeEditor::CompletionChosen);
    // SCN_CHARADDED fires after the character is in the text, so the "." is already before the
    // caret when the list is built.
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, [this](int c) {
        if (c == '.')
            ShowCompletion();
    });
}

TdsCodeEditor::~TdsCodeEditor() = default;

void TdsCodeEditor::SetMode(TCodeEditorMode Mode)
{
    mode_ = Mode;
    ApplyLexer();
}

void TdsCodeEditor::SetKeywords(const QStringList& Words)
{
    keywords_ = Words;
    // In the other modes the words are only stored; a later switch to Expression mode picks them
    // up.
    if (mode_ == TCodeEditorMode::Expression)
        ApplyLexer();
}

void TdsCodeEditor::ApplyLexer()
{
    QsciLexer* old = lexer_;
    switch (mode_) {
    case TCodeEditorMode::SQL: {
        auto* sql = new QsciLexerSQL(this);
        ColourSqlStyles(*sql);
        lexer_ = sql;
        break;
    }
    case TCodeEditorMode::Expression: {
        auto* expression = new TExpressionLexer(keywords_, this);
        ColourSqlStyles(*expression);
        lexer_ = expression;
        break;
    }
    case TCodeEditorMode::HTML:
        lexer_ = new QsciLexerHTML(this);
        break;
    }
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    lexer_->setDefaultFont(fixed);
    lexer_->setFont(fixed, -1);
    setLexer(lexer_);
    // The old lexer is deleted only after setLexer has installed the new one, so the editor never
    // keeps a deleted lexer.
    delete old;
    recolor();
}

int TdsCodeEditor::StyleAt(int Position) const
{
    auto* self = const_cast<TdsCodeEditor*>(this);
    // Styling the whole document first makes the style read back current even where lexing had not
    // yet reached.
    self->SendScintilla(SCI_COLOURISE, 0UL, -1L);
    return int(self->SendScintilla(SCI_GETSTYLEAT, static_cast<unsigned long>(Position)));
}

void TdsCodeEditor::ReplaceSelection(const QString& Text)
{
    replaceSelectedText(Text);
}

int TdsCodeEditor::WordStart() const
{
    auto* self = const_cast<TdsCodeEditor*>(this);
    const int caret = int(self->SendScintilla(SCI_GETCURRENTPOS));
    const QString before = text(0, caret);
    qsizetype start = before.size();
    while (start > 0 && IsCompletionWordChar(before[start - 1]))
        --start;
    // The caret is a byte position, so the word is measured in UTF-8 bytes. For example, with
    // "SELECT ab" before a caret at byte 9, the word "ab" takes 2 bytes and the start is 7.
    return caret - int(before.mid(start).toUtf8().size());
}

void TdsCodeEditor::ShowCompletion()
{
    proposals_.clear();
    // The list is cleared first, so with no handler Proposals() is empty and nothing is shown.
    if (!OnCompletion)
        return;
    const int caret = int(SendScintilla(SCI_GETCURRENTPOS));
    const QString before = text(0, caret);
    const QString typed = text(WordStart(), caret);
    // The match is a case-insensitive prefix test against the partial word. After a "." the word
    // is empty, so every name is kept.
    for (const QString& name : OnCompletion(before))
        if (name.startsWith(typed, Qt::CaseInsensitive))
            proposals_.append(name);
    if (!proposals_.isEmpty())
        showUserList(1, proposals_);
}

void TdsCodeEditor::CompletionChosen(int, const QString& Text)
{
    const int caret = int(SendScintilla(SCI_GETCURRENTPOS));
    // This selects the partial word so that the chosen name replaces it rather than being
    // appended.
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(WordStart()), static_cast<long>(caret));
    ReplaceSelection(Text);
}

void TdsCodeEditor::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (event->key() == Qt::Key_F1) {
        if (ctrl)
            emit HelpRequested();
        else
            event->ignore();
        return;
    }
    if (ctrl && event->key() == Qt::Key_Space) {
        ShowCompletion();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

} // namespace vornal
