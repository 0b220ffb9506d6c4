/*
 * Holds the table of standard paper sizes and the setters of margins and page settings. Each
 * setter stores its value and calls Changed, which fires OnChange when it is set. The constructor
 * routes every margin notification into the page settings' own Changed.
 */
#include "dsPageSettings.h"

#include <cstdlib>

namespace vornal {

const std::array<TPaperSizeRow, 6> kPaperSizes = {{
    {psA4, 2100, 2970},
    {psA5, 1480, 2100},
    {psA3, 2970, 4200},
    {psFanfold210x12in, 2100, 3048},
    {psLetter, 2159, 2794},
    {psLegal, 2159, 3556},
}};

bool PaperLengthsMatch(int a, int b)
{
    // The tolerance is 11 units, about 1.1 mm: 2159 and 2170 match, 2159 and 2171 do not.
    return std::abs(a - b) <= 11;
}

void TdsMargins::SetMargin(int Index, int Value)
{
    // at throws std::out_of_range for an index outside 0..5.
    int& slot = values_.at(std::size_t(Index));
    if (slot == Value)
        return;
    slot = Value;
    Changed();
}

void TdsMargins::Changed()
{
    if (OnChange)
        OnChange(*this);
}

TdsPageSettings::TdsPageSettings()
{
    margins_.OnChange = [this](TdsMargins&) { Changed(); };
}

void TdsPageSettings::SetPageSize(TPaperSize Value)
{
    pageSize_ = Value;
    // psCustom has no row, so width and height keep their current values.
    for (const TPaperSizeRow& row : kPaperSizes) {
        if (row.Size == Value) {
            width_ = row.Width;
            height_ = row.Height;
        }
    }
    Changed();
}

void TdsPageSettings::SetPageWidth(int Value)
{
    width_ = Value;
    Changed();
}

void TdsPageSettings::SetPageHeight(int Value)
{
    height_ = Value;
    Changed();
}

void TdsPageSettings::SetOrientation(TPaperOrientation Value)
{
    orientation_ = Value;
    Changed();
}

void TdsPageSettings::Assign(const TdsPageSettings& Source)
{
    pageSize_ = Source.pageSize_;
    width_ = Source.width_;
    height_ = Source.height_;
    orientation_ = Source.orientation_;
    // Assigning margins does not notify, so the one Changed below covers the whole copy.
    margins_.Assign(Source.margins_);
    Changed();
}

void TdsPageSettings::Changed()
{
    if (OnChange)
        OnChange(*this);
}

} // namespace vornal
