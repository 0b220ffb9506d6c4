#pragma once
// The grid kind and its columns.
#include "Colors.h"
#include "DashboardDataset.h"

namespace vornal {

class TGridColumn : public TCollectionItem {
    VORNAL_CLASS(TGridColumn, TCollectionItem)

    explicit TGridColumn(TCollection* collection = nullptr);

    const QString& FieldName() const { return fieldName_; }
    void SetFieldName(const QString& v) { fieldName_ = v; }
    int Width() const { return width_; }
    void SetWidth(int v) { width_ = v; }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment v) { alignment_ = v; }
    // The stored caption, or FieldName when that is empty.
    QString Caption() const { return caption_.isEmpty() ? fieldName_ : caption_; }
    void SetCaption(const QString& v) { caption_ = v; }
    // Display format.
    const QString& Format() const { return format_; }
    void SetFormat(const QString& v) { format_ = v; }
    TColor Color() const { return color_; }
    void SetColor(TColor v) { color_ = v; }
    TColor TitleColor() const { return titleColor_; }
    void SetTitleColor(TColor v) { titleColor_ = v; }
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }

    // Copies all eight settings, the caption as read.
    void Assign(const TPersistent* source) override;
    QString DisplayName() const override { return fieldName_; }

private:
    QString fieldName_;
    int width_ = 0;
    TAlignment alignment_ = taLeftJustify;
    QString caption_;
    QString format_;
    TColor color_ = clNone;
    TColor titleColor_ = clNone;
    bool visible_ = true;
};

class TGridColumns : public TCollection {
    VORNAL_CLASS(TGridColumns, TCollection)

    explicit TGridColumns(TPersistent* owner = nullptr);
    TGridColumn* Add() { return static_cast<TGridColumn*>(TCollection::Add()); }
    TGridColumn* Items(int index) const { return static_cast<TGridColumn*>(TCollection::Items(index)); }
    // The first column of that field, ignoring case; null when none.
    TGridColumn* FindColumn(const QString& FieldName) const;
};

class TDashboardGrid : public TDashboardDataset {
    VORNAL_CLASS(TDashboardGrid, TDashboardDataset)

    explicit TDashboardGrid(TComponent* owner = nullptr);
    ~TDashboardGrid() override;

    TGridColumns* Columns() const { return columns_.get(); }
    // Screen pixels per inch at which the column widths were set.
    int Dpi() const { return dpi_; }
    void SetDpi(int v) { dpi_ = v; }
    TColor EvenColor() const { return evenColor_; }
    void SetEvenColor(TColor v) { evenColor_ = v; }
    TColor OddColor() const { return oddColor_; }
    void SetOddColor(TColor v) { oddColor_ = v; }
    // An integer field whose value, when not 0, colours its row.
    const QString& ColorField() const { return colorField_; }
    void SetColorField(const QString& v) { colorField_ = v; }

    static QString KindName() { return QStringLiteral("Grid"); }
    static QString KindDescription() { return QStringLiteral("Data represented in grid."); }
    static int KindImageIndex() { return 0; }

    void AssignSettings(const TDashboardItem* Source) override;
    QString GetJSON() override;

protected:
    // A grid shows its first rows at once and fetches more as it scrolls.
    int FetchBatchSize() const override { return 1000; }

private:
    std::unique_ptr<TGridColumns> columns_;
    int dpi_ = 0;
    TColor evenColor_ = clWhite;
    TColor oddColor_ = clWhite;
    QString colorField_;
};

} // namespace vornal
