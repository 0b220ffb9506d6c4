/*
 * Opens an Access file with libmdb and lists its user tables and their fields once, at
 * construction. It can then stream one table's rows on request. The constructor sets libmdb's bind
 * size, date format and numeric booleans. AccessField maps each libmdb column type to a field
 * type. WriteRows binds a buffer per column, fetches row by row and turns each bound text back
 * into a typed value through AccessValue and AccessNumber. The handle opened in the constructor is
 * used by WriteRows and closed by the destructor.
 */
#include "AccessReader.h"

#include "Exception.h"
#include "SQLiteValues.h"

#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

namespace vornal {

namespace {

// Bytes bound per column: texts and memos longer than this are cut.
constexpr size_t kAccessBindSize = 65536;

// The handle is kept untyped in the class; this gives it back its libmdb type.
MdbHandle* MdbOf(void* mdb)
{
    return static_cast<MdbHandle*>(mdb);
}

TFieldDef AccessField(MdbHandle* mdb, const MdbColumn& column)
{
    TFieldDef def;
    def.Name = QString::fromUtf8(column.name);
    switch (column.col_type) {
    case MDB_BOOL: def.DataType = ftBoolean; break;
    case MDB_BYTE:
    case MDB_INT: def.DataType = ftSmallint; break;
    case MDB_LONGINT:
    case MDB_COMPLEX: def.DataType = ftInteger; break;
    case MDB_MONEY: def.DataType = ftCurrency; break;
    case MDB_FLOAT:
    case MDB_DOUBLE: def.DataType = ftFloat; break;
    case MDB_DATETIME: def.DataType = ftDateTime; break;
    case MDB_BINARY:
    case MDB_OLE: def.DataType = ftBlob; break;
    case MDB_TEXT:
        def.DataType = ftWideString;
        // Size counts characters: a Jet 3 size is taken as it is, and later formats' byte sizes
        // are halved, so 510 gives 255; a size of 0 still gives 1.
        def.Size = std::max(1, IS_JET3(mdb) ? column.col_size : column.col_size / 2);
        break;
    case MDB_MEMO: def.DataType = ftMemo; break;
    case MDB_REPID: def.DataType = ftGuid; def.Size = 38; break;
    case MDB_NUMERIC:
        def.DataType = ftFMTBcd;
        def.Precision = column.col_prec;
        def.Size = column.col_scale;
        break;
    default: def.DataType = ftWideString; break;
    }
    return def;
}

// A number as libmdb prints it, whichever decimal mark the locale gave it.
double AccessNumber(QString text)
{
    // With no point in the text, a comma is taken as the decimal mark, so "3,25" gives 3.25; a
    // text that already has a point is left as it is.
    if (!text.contains(u'.'))
        text.replace(u',', u'.');
    return text.toDouble();
}

Variant AccessValue(const TFieldDef& def, const char* text, int length)
{
    const QString value = QString::fromUtf8(text, length);
    switch (def.DataType) {
    // The constructor makes booleans print as numbers, so "1" is true; anything else, an empty
    // text included, is false.
    case ftBoolean: return Variant(value.trimmed() == u"1" || value.trimmed().compare(u"true", Qt::CaseInsensitive) == 0);
    case ftSmallint:
    case ftInteger: return Variant(value.trimmed().toLongLong());
    case ftCurrency:
    case ftFloat:
    case ftFMTBcd: return Variant(AccessNumber(value.trimmed()));
    case ftDateTime: {
        TDateTime date;
        const QByteArray utf8 = value.trimmed().toUtf8();
        // Dates print in the "%Y-%m-%d %H:%M:%S" format set in the constructor; a text that does
        // not parse becomes null.
        if (ParseSQLiteDateTime(std::string_view(utf8.constData(), size_t(utf8.size())), date))
            return Variant::fromDateTime(date);
        return Variant::null();
    }
    default: return Variant(value);
    }
}

} // namespace

TAccessDatabase::TAccessDatabase(const QString& fileName) : fileName_(fileName)
{
    if (!QFileInfo(fileName).isFile())
        throw Exception(QStringLiteral("The file %1 does not exist.").arg(fileName));
    MdbHandle* mdb = mdb_open(QFile::encodeName(fileName).constData(), MDB_NOFLAGS);
    // A catalog that cannot be read also counts as no Access file; the handle is closed before
    // throwing.
    if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE)) {
        if (mdb)
            mdb_close(mdb);
        throw Exception(QStringLiteral("The file %1 is not an Access database.").arg(fileName));
    }
    mdb_ = mdb;
    mdb_set_bind_size(mdb, kAccessBindSize);
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    mdb_set_boolean_fmt_numbers(mdb);
    for (guint i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry)
            || QByteArray(entry->object_name).startsWith("MSys"))
            continue;
        MdbTableDef* def = mdb_read_table(entry);
        if (!def)
            continue;
        Table table;
        table.name = QString::fromUtf8(entry->object_name);
        if (mdb_read_columns(def))
            for (guint c = 0; c < def->num_cols; ++c)
                table.fields.push_back(AccessField(mdb, *static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c))));
        mdb_free_tabledef(def);
        // Tables whose columns can't be read, or that have none, are left out, so each listed
        // table has at least one field.
        if (!table.fields.empty())
            tables_.append(std::move(table));
    }
}

TAccessDatabase::~TAccessDatabase()
{
    if (mdb_)
        mdb_close(MdbOf(mdb_));
}

void TAccessDatabase::WriteRows(const Table& table, TReaderStreamWriter& out)
{
    MdbHandle* mdb = MdbOf(mdb_);
    QByteArray name = table.name.toUtf8();
    MdbTableDef* def = mdb_read_table_by_name(mdb, name.data(), MDB_TABLE);
    // The table is read again by name, and its column count must match the fields listed at
    // construction, since both are indexed together below.
    if (!def || !mdb_read_columns(def) || def->num_cols != table.fields.size()) {
        if (def)
            mdb_free_tabledef(def);
        throw Exception(QStringLiteral("Table %1 of %2 cannot be read.").arg(table.name, fileName_));
    }
    // Frees the table definition on every exit from here, including exceptions thrown by the
    // writer.
    struct Free {
        MdbTableDef* d;
        ~Free() { mdb_free_tabledef(d); }
    } release{def};
    std::vector<QByteArray> buffers(def->num_cols, QByteArray(int(kAccessBindSize), '\0'));
    std::vector<int> lengths(def->num_cols, 0);
    // libmdb numbers bound columns from 1, so column c is bound as c + 1; each fetch fills
    // buffers[c] and lengths[c].
    for (guint c = 0; c < def->num_cols; ++c)
        mdb_bind_column(def, int(c) + 1, buffers[c].data(), &lengths[c]);
    mdb_rewind_table(def);

    out.Table(table.name, table.fields);
    std::vector<Variant> values(def->num_cols);
    while (mdb_fetch_row(def)) {
        for (guint c = 0; c < def->num_cols; ++c) {
            auto* column = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
            // An empty value is null, except for booleans, which become false through AccessValue.
            if (lengths[c] == 0 && table.fields[c].DataType != ftBoolean) {
                values[c] = Variant::null();
            } else if (column->col_type == MDB_OLE) {
                size_t size = 0;
                void* bytes = mdb_ole_read_full(mdb, column, &size);
                values[c] = bytes ? Variant(QString::fromLatin1(static_cast<const char*>(bytes), qsizetype(size)))
                                  : Variant::null();
                g_free(bytes);
            } else if (column->col_type == MDB_BINARY) {
                values[c] = Variant(QString::fromLatin1(buffers[c].constData(), lengths[c]));
            } else {
                values[c] = AccessValue(table.fields[c], buffers[c].constData(),
                                        std::min(lengths[c], int(kAccessBindSize)));
            }
        }
        out.Row(values);
    }
}

} // namespace vornal
