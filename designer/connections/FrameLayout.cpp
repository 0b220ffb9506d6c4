/*
 * Builds the shared pieces of the driver frames' grids (a heading with a bevel, a labelled row)
 * and helpers that read or fill their controls: a file dialog, a port conversion and a drop-down
 * list filled on demand. FillDropDownList calls read and then done, and done runs before any error
 * is shown.
 */
#include "FrameLayout.h"

#include "Exception.h"
#include "Format.h"
#include "dsMsgBox.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include <limits>

namespace vornal {

void AddFrameHeading(QGridLayout& grid, const QString& caption)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption));
    auto* bevel = new QFrame;
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    row->addWidget(bevel, 1);
    // A column span of -1 stretches the heading row over every column of the grid.
    grid.addLayout(row, 0, 0, 1, -1);
}

QString ChooseExistingFile(QWidget* parent, const QString& startName, const QString& filter)
{
    const QString chosen = QFileDialog::getOpenFileName(parent, QString(), startName, filter);
    // A cancelled dialog's empty result is returned untouched; only a chosen name is made
    // absolute.
    return chosen.isEmpty() ? chosen : QFileInfo(chosen).absoluteFilePath();
}

void AddFrameRow(QGridLayout& grid, int row, const QString& caption, QWidget* control)
{
    auto* label = new QLabel(caption);
    label->setBuddy(control);
    grid.addWidget(label, row, 0);
    grid.addWidget(control, row, 1);
}

int FramePort(const QString& text)
{
    // StrToInt yields a qint64 here, so a number past int's range, such as "99999999999", raises
    // the same conversion error as text that is no number.
    const qint64 port = StrToInt(text);
    if (port < std::numeric_limits<int>::min() || port > std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return int(port);
}

void FillDropDownList(QComboBox& box, const std::function<QStringList()>& read, const std::function<void()>& done)
{
    const QString typed = box.currentText();
    box.clear();
    // clear() also empties an editable box's text, so the typed text is put back before reading
    // and again after addItems, which can change the current item.
    box.setEditText(typed);
    QStringList names;
    try {
        names = read();
        done();
    } catch (const EAbort&) {
        done();
        return;
    } catch (const Exception& e) {
        done();
        ShowError(e.message());
        return;
    }
    box.addItems(names);
    box.setEditText(typed);
}

} // namespace vornal
