#pragma once
// The log window: a tool window with a memo whose lines are the model's log
// sink. Closing it only hides it.
#include "Strings.h"

#include <QWidget>

#include <memory>

class QPlainTextEdit;

namespace vornal::desktop {

// The lines of a read-only memo as a string list.
class TMemoLines : public TStrings {
    VORNAL_CLASS(TMemoLines, TStrings)

    explicit TMemoLines(QPlainTextEdit* memo) : memo_(memo) {}

    int Count() const override { return int(lines_.size()); }
    QString Get(int index) const override;
    void Insert(int index, const QString& text) override;
    void Delete(int index) override;
    void Clear() override;
    int Add(const QString& text) override;

private:
    void CheckIndex(int index, int limit) const;
    void Show();

    QPlainTextEdit* memo_;
    QStringList lines_;
};

class TLogForm : public QWidget {
    Q_OBJECT
public:
    explicit TLogForm(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    TStrings& Lines() { return *lines_; }

private:
    std::unique_ptr<TMemoLines> lines_;
};

} // namespace vornal::desktop
