#pragma once
// Page settings of the print engine: paper size, orientation and margins, all
// lengths in tenths of a millimetre (254 to the inch).
#include <QString>
#include <array>
#include <functional>

namespace vornal {

enum TPaperSize { psA4, psA5, psA3, psFanfold210x12in, psLetter, psLegal, psCustom };
enum TPaperOrientation { poPortrait, poLandscape };

struct TPaperSizeRow {
    TPaperSize Size;
    int Width;  // portrait
    int Height;
};

// The standard sizes in the order paper matching tries them.
extern const std::array<TPaperSizeRow, 6> kPaperSizes;

// Whether two lengths lie within the tolerance paper matching allows.
bool PaperLengthsMatch(int a, int b);

class TdsMargins {
public:
    enum Index { miLeft, miTop, miRight, miBottom, miHeaderFromEdge, miFooterFromEdge };

    virtual ~TdsMargins() = default;

    int Left() const { return values_[miLeft]; }
    int Top() const { return values_[miTop]; }
    int Right() const { return values_[miRight]; }
    int Bottom() const { return values_[miBottom]; }
    int HeaderFromEdge() const { return values_[miHeaderFromEdge]; }
    int FooterFromEdge() const { return values_[miFooterFromEdge]; }
    int Margin(int Index) const { return values_.at(std::size_t(Index)); }

    // Stores the value; notifies only when it differs.
    void SetMargin(int Index, int Value);
    void SetLeft(int v) { SetMargin(miLeft, v); }
    void SetTop(int v) { SetMargin(miTop, v); }
    void SetRight(int v) { SetMargin(miRight, v); }
    void SetBottom(int v) { SetMargin(miBottom, v); }
    void SetHeaderFromEdge(int v) { SetMargin(miHeaderFromEdge, v); }
    void SetFooterFromEdge(int v) { SetMargin(miFooterFromEdge, v); }

    // Copies the six values without notification.
    void Assign(const TdsMargins& Source) { values_ = Source.values_; }

    std::function<void(TdsMargins& Sender)> OnChange;

protected:
    virtual void Changed();

private:
    std::array<int, 6> values_{};
};

class TdsPageSettings {
public:
    TdsPageSettings();
    virtual ~TdsPageSettings() = default;
    TdsPageSettings(const TdsPageSettings&) = delete;
    TdsPageSettings& operator=(const TdsPageSettings&) = delete;

    TPaperSize PageSize() const { return pageSize_; }
    // A standard size also sets the width and height; psCustom keeps them.
    void SetPageSize(TPaperSize Value);
    int PageWidth() const { return width_; }
    int PageHeight() const { return height_; }
    void SetPageWidth(int Value);
    void SetPageHeight(int Value);
    // Width and height are written to a file only for a custom size.
    bool IsPageWidthStored() const { return pageSize_ == psCustom; }
    TPaperOrientation Orientation() const { return orientation_; }
    void SetOrientation(TPaperOrientation Value);
    TdsMargins& Margins() { return margins_; }
    const TdsMargins& Margins() const { return margins_; }

    // Copies size, width, height and orientation and assigns the margins.
    void Assign(const TdsPageSettings& Source);

    // Width and height as the paper lies in the current orientation.
    int GetPageWidth() const { return orientation_ == poLandscape ? height_ : width_; }
    int GetPageHeight() const { return orientation_ == poLandscape ? width_ : height_; }
    int GetPrintableWidth() const { return GetPageWidth() - margins_.Left() - margins_.Right(); }
    int GetPrintableHeight() const { return GetPageHeight() - margins_.Top() - margins_.Bottom(); }

    std::function<void(TdsPageSettings& Sender)> OnChange;

protected:
    virtual void Changed();

private:
    TPaperSize pageSize_ = psA4;
    int width_ = 2100;
    int height_ = 2970;
    TPaperOrientation orientation_ = poPortrait;
    TdsMargins margins_;
};

} // namespace vornal
