#pragma once
// Text-file tables as the tests define them, and data set rows as text.
#include "ConnectionTXT.h"
#include "DataSet.h"
#include "Field.h"

#include <initializer_list>
#include <tuple>

namespace vornal::test {

// A delimited table with ISO dates, a full stop for decimals, "Y" and "N".
inline TTxtTable& DefineTxtTable(TConnectionTXT& driver, const QString& fileName, QChar delimiter, bool header,
                                 std::initializer_list<std::tuple<QString, TTxtDataType, int>> fields)
{
    TTxtTable& table = *driver.Tables()->Add();
    table.FileName = fileName;
    table.FileType = tftDelimiter;
    table.Delimiter = delimiter;
    if (header)
        table.Options.Include(tfoHeader);
    table.DecimalSeparator = u'.';
    table.FloatFormat = QStringLiteral("0.00");
    table.DateFormat = QStringLiteral("yyyy-mm-dd");
    table.TimeFormat = QStringLiteral("hh:nn:ss");
    table.BoolTrue = QStringLiteral("Y");
    table.BoolFalse = QStringLiteral("N");
    for (const auto& [name, type, size] : fields)
        table.Fields()->Add(name, type, size);
    return table;
}

// Each record from the first as its values' texts joined by "|".
inline QStringList TxtRows(TDataSet& data)
{
    QStringList rows;
    for (data.First(); !data.Eof(); data.Next()) {
        QStringList values;
        for (const auto& field : data.Fields())
            values << field->AsString();
        rows << values.join(u'|');
    }
    return rows;
}

} // namespace vornal::test
