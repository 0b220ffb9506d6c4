#pragma once
// The text editor of the wizards on QScintilla: SQL, HTML or an expression
// of the expression language, highlighted, in a monospaced font without
// margins or folding. Ctrl+F1 asks for help (F1 stays the program's); a
// completion list can be asked for with Ctrl+Space and after ".".
#include <Qsci/qsciscintilla.h>

#include <functional>

class QsciLexer;

namespace vornal {

enum class TCodeEditorMode { SQL, HTML, Expression };

class TdsCodeEditor : public QsciScintilla {
    Q_OBJECT
public:
    explicit TdsCodeEditor(TCodeEditorMode Mode = TCodeEditorMode::SQL, QWidget* parent = nullptr);
    ~TdsCodeEditor() override;

    TCodeEditorMode Mode() const { return mode_; }
    void SetMode(TCodeEditorMode Mode);
    // Expression mode: the words highlighted as keywords (the function names).
    void SetKeywords(const QStringList& Words);

    // The lexer's style of the character at a byte position of the text.
    int StyleAt(int Position) const;
    // Replaces the selection (or inserts at the caret) and leaves the caret
    // after the new text.
    void ReplaceSelection(const QString& Text);

    // Gives the names to propose on Ctrl+Space and after "." (the caret's
    // text passed in); none shows no list.
    std::function<QStringList(const QString& TextBeforeCaret)> OnCompletion;
    // Runs OnCompletion and shows the names that start with the word being
    // typed; the chosen one replaces that word.
    void ShowCompletion();
    // The names of the list shown last.
    const QStringList& Proposals() const { return proposals_; }

signals:
    void HelpRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyLexer();
    int WordStart() const;
    void CompletionChosen(int Id, const QString& Text);

    TCodeEditorMode mode_;
    QStringList keywords_;
    QsciLexer* lexer_ = nullptr;
    QStringList proposals_;
};

} // namespace vornal
