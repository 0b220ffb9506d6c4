#pragma once
// A small data set whose texts try every export format: a separator, quotes
// and a line break, markup, accented letters and letters outside the Western
// code page, numbers, dates, nulls and a memo; and the texts a user sees of it.
#include "DateTime.h"
#include "GridExportTable.h"
#include "MemDataSet.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace vornal::exporttest {

struct Fixture {
    std::unique_ptr<TMemDataSet> data = std::make_unique<TMemDataSet>();

    Fixture()
    {
        data->SetName(QStringLiteral("Orders"));
        data->AddField(QStringLiteral("Note"), ftString, 100).SetDisplayLabel(QStringLiteral("Note; \"the\" <b>title</b>"));
        data->AddField(QStringLiteral("Amount"), ftFloat).SetAlignment(taRightJustify);
        data->AddField(QStringLiteral("Count"), ftInteger).SetAlignment(taRightJustify);
        data->AddField(QStringLiteral("Day"), ftDate);
        data->AddField(QStringLiteral("Memo"), ftMemo);
        data->Open();
        data->AppendRecord({Variant(QStringLiteral("He said \"hi\"; then\r\nleft")), Variant(12.5), Variant(7),
                            Variant::fromDateTime(EncodeDate(2024, 2, 29)), Variant(QStringLiteral("First memo"))});
        data->AppendRecord({Variant(QStringLiteral("<b>&amp; & </b>")), Variant(-3.25), Variant::null(),
                            Variant::null(), Variant::null()});
        data->AppendRecord({Variant(QStringLiteral("Crème brûlée Ω Łódź Żółć")), Variant::null(), Variant(100000),
                            Variant::fromDateTime(EncodeDate(1999, 12, 31)),
                            Variant(QStringLiteral("A memo; with \"quotes\" and\na break"))});
        data->First();
    }

    // Every field a column, titled by its display label, 7 pixels a character.
    TExportTable table() const
    {
        std::vector<TExportColumn> columns;
        for (const auto& field : data->Fields())
            columns.push_back({field->DisplayLabel(), field.get(), field->DisplayWidth() * 7, field->Alignment()});
        return TExportTable(*data, std::move(columns));
    }

    QStringList titles() const
    {
        QStringList texts;
        for (const auto& field : data->Fields())
            texts << field->DisplayLabel();
        return texts;
    }

    // The rows as the fields show them through the cursor (a memo: its text).
    std::vector<QStringList> rows() const
    {
        std::vector<QStringList> result;
        for (data->First(); !data->Eof(); data->Next()) {
            QStringList row;
            for (const auto& field : data->Fields())
                row << (field->DataType() == ftMemo ? field->AsString() : field->DisplayText());
            result.push_back(row);
        }
        data->First();
        return result;
    }
};

} // namespace vornal::exporttest
