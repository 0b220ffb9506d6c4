#pragma once
// Tables the engine's queries read where their rows lie (a file), pass by
// pass, instead of loading them: the virtual table module "vornal_scan". A
// lookup of equal values (a join, a correlated subquery) reads the column
// once into an index of the cursor, so that it does not pass over the rows
// for each outer row.
#include "DataSet.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace vornal {

class ISqlTableProvider;

// A value a scan gives for a column, as a table of the engine stores it (the
// column's affinity is not applied: the scan gives each column values of its
// field's kind). A text is kept as a view, valid until the scan's next call.
class TScanValue {
public:
    enum Kind { Null, Integer, Real, Text };

    void SetNull() { kind_ = Null; }
    void SetInteger(qint64 value)
    {
        kind_ = Integer;
        integer_ = value;
    }
    // -0.0 as 0.0, as a table stores it.
    void SetReal(double value)
    {
        kind_ = Real;
        real_ = value == 0 ? 0.0 : value;
    }
    // UTF-8 bytes that stay valid until the scan's next call.
    void SetText(QByteArrayView utf8)
    {
        kind_ = Text;
        text_ = utf8;
    }
    void SetOwnedText(QByteArray utf8)
    {
        owned_ = std::move(utf8);
        SetText(QByteArrayView(owned_));
    }
    // A value as the engine binds it to a column of type: Booleans as 1 or 0,
    // dates as ISO text.
    void Set(const Variant& value, TFieldType type);

    Kind kind() const { return kind_; }
    qint64 integer() const { return integer_; }
    double real() const { return real_; }
    QByteArrayView text() const { return text_; }

private:
    Kind kind_ = Null;
    qint64 integer_ = 0;
    double real_ = 0;
    QByteArrayView text_;
    QByteArray owned_;
};

// One pass over the rows, numbered from 0 in the provider's order (with gaps
// where rows are skipped).
class ISqlTableScan {
public:
    virtual ~ISqlTableScan() = default;
    // Back to before the first row.
    virtual void Rewind() = 0;
    // To the next row; false past the last.
    virtual bool Next() = 0;
    // To a row that Next reached before.
    virtual void Seek(qint64 row) = 0;
    virtual qint64 Row() const = 0;
    // A column of the current row; errors raise.
    virtual void Column(int column, TScanValue& value) = 0;
};

// What a provider gives when its rows can be read where they lie.
class ISqlTableScanner {
public:
    virtual ~ISqlTableScanner() = default;
    // About how many rows a pass reads.
    virtual qint64 EstimatedRows() = 0;
    // A pass over the rows as they are now; errors raise.
    virtual std::unique_ptr<ISqlTableScan> Open() = 0;
};

// What a "vornal_scan" table reads: its columns and the provider's scanner.
struct TScanSource {
    std::vector<TFieldDef> fields;
    std::shared_ptr<ISqlTableProvider> provider; // null: no such table
};

// Lets db create "vornal_scan" tables; find gives the source of a table by name.
void RegisterScanModule(sqlite3& db, std::function<TScanSource(const QString& table)> find);

} // namespace vornal
