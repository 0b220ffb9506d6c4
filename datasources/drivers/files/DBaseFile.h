#pragma once
// An open dBase file, read through shapelib after its header was checked
// against what shapelib trusts: its fields as data-set fields and the values
// of its records' fields as the desktop-table driver gives them.
#include "DataSet.h"

#include <shapefil.h>

namespace vornal {

class TDBaseFile {
public:
    // Raises a message naming the file when it cannot be read or is damaged.
    explicit TDBaseFile(const QString& path);
    ~TDBaseFile();
    TDBaseFile(const TDBaseFile&) = delete;
    TDBaseFile& operator=(const TDBaseFile&) = delete;

    // The code page of its texts: the header's language driver, else the
    // .cpg file's, else the process code page.
    QString CodePage() const;
    // Its fields, named in the code page.
    std::vector<TFieldDef> Fields(const QString& codePage) const;
    int RecordCount() const;
    bool IsDeleted(int record) const;
    // A field of a record, of the type Fields gave it: its value, except that
    // a text comes as an empty value and its bytes in the code page, trailing
    // blanks cut, in text (valid until the next call). A memo is null (it
    // lives in the .dbt file).
    Variant Value(int record, int field, TFieldType type, QByteArrayView& text) const;

private:
    DBFHandle dbf_ = nullptr;
};

} // namespace vornal
