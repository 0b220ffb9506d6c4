/*
 * Streams, copies and serializes the grid kind and its column collection. Each TGridColumn
 * describes and copies one column's settings. TGridColumns makes and looks up those columns for
 * the grid that owns them. TDashboardGrid holds the collection with its row colours and DPI,
 * copies all of it in AssignSettings and writes it out with the fetched rows in GetJSON.
 */
#include "DashboardGrid.h"

#include "DashboardEnums.h"
#include "DashboardJson.h"

namespace vornal {

const TClassInfo& TGridColumn::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TGridColumn>([](TPropertyBuilder<TGridColumn>& p) {
        using C = TGridColumn;
        p.String("FieldName", &C::FieldName, &C::SetFieldName);
        p.Integer("Width", &C::Width, &C::SetWidth);
        p.Enum("Alignment", AlignmentInfo, &C::Alignment, &C::SetAlignment);
        p.String("Caption", &C::Caption, &C::SetCaption);
        p.String("Format", &C::Format, &C::SetFormat);
        p.Color("Color", &C::Color, &C::SetColor);
        p.Color("TitleColor", &C::TitleColor, &C::SetTitleColor);
        // Visible is the only column property given a default, true, which matches visible_'s
        // initializer.
        p.Boolean("Visible", &C::Visible, &C::SetVisible).Default(true);
    });
    return info;
}

const TClassInfo& TGridColumns::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TGridColumns>();
    return info;
}

const TClassInfo& TDashboardGrid::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardGrid>([](TPropertyBuilder<TDashboardGrid>& p) {
        using G = TDashboardGrid;
        // Columns has no setter, so it is streamed through the collection the grid already owns.
        p.Object("Columns", &G::Columns);
        p.Integer("Dpi", &G::Dpi, &G::SetDpi);
        p.Color("EvenColor", &G::EvenColor, &G::SetEvenColor).Default(clWhite);
        p.Color("OddColor", &G::OddColor, &G::SetOddColor).Default(clWhite);
        p.String("ColorField", &G::ColorField, &G::SetColorField);
    });
    return info;
}

TGridColumn::TGridColumn(TCollection* collection) : TCollectionItem(collection) {}

void TGridColumn::Assign(const TPersistent* source)
{
    // Anything that is not a TGridColumn, null included, goes to the base class's Assign.
    auto* other = dynamic_cast<const TGridColumn*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    fieldName_ = other->fieldName_;
    width_ = other->width_;
    alignment_ = other->alignment_;
    caption_ = other->Caption();
    format_ = other->format_;
    color_ = other->color_;
    titleColor_ = other->titleColor_;
    visible_ = other->visible_;
}

// The collection is built from TGridColumn's class info, so its items are of that class, which Add
// and Items cast back to.
TGridColumns::TGridColumns(TPersistent* owner) : TCollection(TGridColumn::StaticClassInfo(), owner) {}

TGridColumn* TGridColumns::FindColumn(const QString& FieldName) const
{
    // This is a linear search. With two columns for the same field, for example "Price" and
    // "PRICE", the one with the lower index is returned.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
            return Items(i);
    return nullptr;
}

TDashboardGrid::TDashboardGrid(TComponent* owner)
    : TDashboardDataset(owner), columns_(std::make_unique<TGridColumns>(this))
{
}

TDashboardGrid::~TDashboardGrid() = default;

void TDashboardGrid::AssignSettings(const TDashboardItem* Source)
{
    TDashboardDataset::AssignSettings(Source);
    auto* source = dynamic_cast<const TDashboardGrid*>(Source);
    if (!source)
        return;
    // The columns are copied through the collection's Assign, not by sharing the pointer.
    columns_->Assign(source->columns_.get());
    dpi_ = source->dpi_;
    evenColor_ = source->evenColor_;
    oddColor_ = source->oddColor_;
    colorField_ = source->colorField_;
}

QString TDashboardGrid::GetJSON()
{
    QStringList columns;
    for (int i = 0; i < columns_->Count(); ++i) {
        const TGridColumn* column = columns_->Items(i);
        // Each column gives only its field name, its width and its alignment as an integer.
        // Caption, format, colours and visibility stay out of the JSON.
        columns.append(QStringLiteral("{\"column\":%1,\"width\":%2,\"alignment\":%3}")
                           .arg(JsonString(column->FieldName()), QString::number(column->Width()),
                                QString::number(int(column->Alignment()))));
    }
    return QStringLiteral("{\"type\": %1,\"dpi\":%2,\"columns\":[%3],\"data\":[%4]}")
        .arg(JsonString(KindName()), QString::number(dpi_), columns.join(u','), GetRowsJSON());
}

} // namespace vornal
