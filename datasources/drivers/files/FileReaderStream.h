#pragma once
// The stream in which the file reader program hands back what it read from an
// Excel (.xls) or Access (.mdb) file: records of a tag and their values
// (QDataStream, texts in UTF-8), ended by End or by Error and its message.
#include "FieldDefs.h"
#include "Variant.h"

#include <QDataStream>
#include <QIODevice>

#include <vector>

namespace vornal {

enum class TReaderRecord : quint8 {
    Sheet = 'S', // name: the cells that follow are this sheet's
    Cell = 'C',  // row, column, value
    Table = 'T', // name, fields
    Row = 'R',   // one value per field of the table before
    Error = 'X', // message: the reading failed
    End = 'E'
};

class TReaderStreamWriter {
public:
    explicit TReaderStreamWriter(QIODevice* device);
    void Sheet(const QString& name);
    void Cell(int row, int column, const Variant& value);
    void Table(const QString& name, const std::vector<TFieldDef>& fields);
    void Row(const std::vector<Variant>& values);
    void Error(const QString& message);
    void End();

private:
    QDataStream out_;
};

// Reads the records in turn; a stream that breaks off or holds what no writer
// writes raises "damaged" (which the caller words).
class TReaderStreamReader {
public:
    explicit TReaderStreamReader(const QByteArray& bytes);
    TReaderRecord Next();
    QString Text();
    qint32 Number();
    Variant Value();
    std::vector<TFieldDef> Fields();
    std::vector<Variant> Values(size_t count);
    bool AtEnd() const { return in_.atEnd(); }

private:
    void Check();
    QDataStream in_;
};

// What the reader raises for a stream it cannot read.
struct TBrokenReaderStream {};

} // namespace vornal
