/*
 * TMemoLines mirrors a read-only memo as a string list: lines_ holds the text and memo_ shows it.
 * Appends go straight to the memo, while inserts and deletes rewrite its whole text. TLogForm
 * builds that memo as a non-wrapping tool window, owns the TMemoLines over it and offers Clear
 * from a context menu.
 */
#include "FLogForm.h"

#include "ClassDescription.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vornal::desktop {

const TClassInfo& TMemoLines::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TMemoLines>();
    return info;
}

// limit is the highest index allowed: Get and Delete pass Count() - 1, and Insert passes Count()
// so that it may append. With 3 lines, Insert(3, ...) passes and Insert(4, ...) throws "List index
// out of bounds (4)".
void TMemoLines::CheckIndex(int index, int limit) const
{
    if (index < 0 || index > limit)
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

QString TMemoLines::Get(int index) const
{
    CheckIndex(index, Count() - 1);
    return lines_.at(index);
}

void TMemoLines::Show()
{
    memo_->setPlainText(lines_.join(u'\n'));
}

void TMemoLines::Insert(int index, const QString& text)
{
    CheckIndex(index, Count());
    // Appending through Add adds one line to the memo instead of rewriting all of it.
    if (index == Count()) {
        Add(text);
        return;
    }
    lines_.insert(index, text);
    Show();
}

void TMemoLines::Delete(int index)
{
    CheckIndex(index, Count() - 1);
    lines_.removeAt(index);
    Show();
}

void TMemoLines::Clear()
{
    lines_.clear();
    memo_->clear();
}

int TMemoLines::Add(const QString& text)
{
    lines_.append(text);
    memo_->appendPlainText(text);
    return Count() - 1;
}

TLogForm::TLogForm(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setWindowTitle(QStringLiteral("Log"));
    resize(635, 304);

    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    lines_ = std::make_unique<TMemoLines>(Memo1);

    auto* mnuClear = new QAction(QStringLiteral("Clear"), this);
    connect(mnuClear, &QAction::triggered, this, [this] { lines_->Clear(); });
    connect(Memo1, &QWidget::customContextMenuRequested, this, [this, mnuClear](const QPoint& pos) {
        QMenu menu;
        menu.addAction(mnuClear);
        menu.exec(Memo1->mapToGlobal(pos));
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
}

} // namespace vornal::desktop
