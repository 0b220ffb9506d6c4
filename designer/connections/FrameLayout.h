#pragma once
// Pieces the driver frames share.
#include <QComboBox>
#include <QString>

#include <functional>

class QGridLayout;

namespace vornal {

// The heading label with a bevel line beside it, across the first row of the grid.
void AddFrameHeading(QGridLayout& grid, const QString& caption);

// A label on the row's first column, naming the control on its second (the
// label's mnemonic moves the focus to it).
void AddFrameRow(QGridLayout& grid, int row, const QString& caption, QWidget* control);

// A file dialog choosing an existing file, starting at the typed name; the
// chosen file's absolute path, or empty when cancelled.
QString ChooseExistingFile(QWidget* parent, const QString& startName, const QString& filter);

// The port typed into a frame; text that is no integer raises the conversion error.
int FramePort(const QString& text);

// Fills an editable combo box's list from read, the typed text kept; a
// cancelled login leaves the list empty, another error goes to the message
// boxes and leaves it empty. done runs on every path.
void FillDropDownList(QComboBox& box, const std::function<QStringList()>& read, const std::function<void()>& done);

// An editable combo box that fills its list when the list opens.
class TDropDownComboBox : public QComboBox {
public:
    std::function<void()> OnDropDown;

    void showPopup() override
    {
        if (OnDropDown)
            OnDropDown();
        QComboBox::showPopup();
    }
};

} // namespace vornal
