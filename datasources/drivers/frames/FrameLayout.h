#pragma once
// Pieces the driver frames share.
#include <QComboBox>
#include <QString>

#include <functional>

class QGridLayout;

namespace vornal {

// The heading label with a bevel line beside it, across the first row of the grid.
void AddFrameHeading(QGridLayout& grid, const QString& caption);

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
