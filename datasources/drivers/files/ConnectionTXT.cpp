/*
 * Implements the text-file driver: TTxtTable records each file's layout and formats, and the
 * connection turns each defined table into a provider for the SQL engine. ExecSQL and ExecQuery
 * register the tables on first use. Each provider builds its columns from the definition at once
 * but creates the text data set only when the engine first asks for rows, through
 * CreateTxtDataSet, which applies the definition's settings. A share key made from the file's
 * identity and every parsing setting marks reads that can be shared, and saving or discarding goes
 * through the provider's data set.
 */
#include "ConnectionTXT.h"

#include "SharedFileReads.h"
#include "SqlRowSource.h"
#include "dsFileUtils.h"
#include "dsTxtDataset.h"

#include <QDir>

namespace vornal {

// --- table definitions ---

const TClassInfo& TTxtTable::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TTxtTable>([](TPropertyBuilder<TTxtTable>& p) {
        using T = TTxtTable;
        p.Object("Fields", &T::Fields);
        p.String("FileName", &T::FileName);
        p.Enum("FileType", TxtFileTypeInfo, &T::FileType);
        CharProperty(p, "Delimiter", &T::Delimiter);
        p.Boolean("CsvFormat", &T::CsvFormat);
        p.Boolean("TrimStrings", &T::TrimStrings);
        p.Set("Options", TxtFileOptionInfo, &T::Options);
        PublishSeparators(p);
        p.String("FloatFormat", &T::FloatFormat);
        PublishDateTimeAndBooleans(p);
        p.String("Encoding", &T::Encoding).Stored([](const T& t) { return !t.Encoding.isEmpty(); });
    });
    return info;
}

TTxtTable::TTxtTable(TCollection* collection) : TCollectionItem(collection), fields_(std::make_unique<TTxtFields>()) {}

QString TTxtTable::TableName() const
{
    return ExtractFileNameNoExt(FileName);
}

void TTxtTable::Assign(const TPersistent* source)
{
    // Any source other than a TTxtTable falls back to the base item's Assign.
    auto* other = dynamic_cast<const TTxtTable*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    // Fields are copied into this table's own collection, so the two tables do not share one.
    fields_->Assign(other->fields_.get());
    FileName = other->FileName;
    FileType = other->FileType;
    Delimiter = other->Delimiter;
    CsvFormat = other->CsvFormat;
    TrimStrings = other->TrimStrings;
    Options = other->Options;
    FloatFormat = other->FloatFormat;
    Encoding = other->Encoding;
    // Separators, date, time and boolean formats are copied through the format base class's
    // assignment.
    TTextValueFormats::operator=(*other);
}

const TClassInfo& TTxtTables::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TTxtTables>();
    return info;
}

TTxtTables::TTxtTables(TPersistent* owner) : TCollection(TTxtTable::StaticClassInfo(), owner) {}

// --- the engine's view of a table ---

namespace {

// The file as it is now and every setting that decides the rows read from
// it; empty when there is no file (reading it gives the message).
QString ShareKeyOf(const TdsTxtDataset& data)
{
    const QString file = FileIdentity(data.FileName());
    if (file.isEmpty())
        return QString();
    // Every setting that changes parsing is in the key, so two definitions of one file that differ
    // only in delimiter get separate reads; TrimStrings needs no entry because CreateTxtDataSet
    // folds it into Options before the mask is taken.
    QStringList key{file,
                    QString::number(int(data.FileType())),
                    data.Delimiter(),
                    QString::number(data.CsvFormat()),
                    QString::number(data.Options().Mask()),
                    data.ThousandSeparator(),
                    data.DecimalSeparator(),
                    data.FloatFormat(),
                    data.CurrencyFormat(),
                    data.DateFormat(),
                    data.TimeFormat(),
                    data.EmptyDate(),
                    data.EmptyTime(),
                    data.BoolTrue(),
                    data.BoolFalse(),
                    data.CodePage()};
    // Each field adds its display name, type and size, so editing a column definition changes the
    // key.
    for (int i = 0; i < data.TxtFields().Count(); ++i) {
        const TTxtField& field = *data.TxtFields().Items(i);
        key << field.DisplayName() << QString::number(int(field.DataType())) << QString::number(field.Size());
    }
    // Joined with the ASCII unit separator (0x1F), so neighbouring parts cannot run together into
    // the same key.
    return key.join(QChar(0x1F));
}

} // namespace

// Gives the engine the table's columns from its definition, and its rows from
// a text data set read when a statement first uses the table. The data set
// is kept while the engine holds the rows, to post changes to.
class TConnectionTXT::TableProvider : public ISqlTableProvider {
public:
    // Columns are fixed here from the definition; string fields keep their size and other types
    // get size 0.
    TableProvider(TConnectionTXT& driver, const TTxtTable& table) : driver_(driver), name_(table.TableName())
    {
        for (int i = 0; i < table.Fields()->Count(); ++i) {
            const TTxtField& field = *table.Fields()->Items(i);
            TFieldDef def;
            def.Name = field.DisplayName();
            def.DataType = TxtDataTypeToFieldType(field.DataType());
            def.Size = def.DataType == ftString ? field.Size() : 0;
            fields_.push_back(def);
        }
    }

    std::vector<TFieldDef> Fields() override { return fields_; }

    std::shared_ptr<TDataSet> DataSet() override
    {
        // Created on the first request and reused until DiscardChanges drops it.
        if (!data_)
            data_ = driver_.CreateTxtDataSet(name_);
        return data_;
    }

    bool Editable() const override { return true; }

    // Queries of every session share one read of a file that did not change.
    QString ShareKey() override { return ShareKeyOf(*driver_.CreateTxtDataSet(name_)); }

    QString ReadProblems() override
    {
        // Before the first read there is nothing to report.
        return data_ ? data_->ReadProblems() : QString();
    }

    // DataSet must have been called first, since data_ is used here without a check.
    void SaveChanges(TDataSet&) override { data_->SaveRows(); }

    void DiscardChanges() override
    {
        if (!data_)
            return;
        // Auto-save is switched off before release so that dropping the data set leaves the file
        // as it was; the next DataSet call reads the file again.
        data_->SetAutoSave(false);
        data_.reset();
    }

private:
    TConnectionTXT& driver_;
    QString name_;
    std::vector<TFieldDef> fields_;
    std::shared_ptr<TdsTxtDataset> data_;
};

// --- the driver ---

const TClassInfo& TConnectionTXT::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TConnectionTXT>([](TPropertyBuilder<TConnectionTXT>& p) {
        p.Object("Tables", &TConnectionTXT::Tables);
    });
    return info;
}

TConnectionTXT::TConnectionTXT() : tables_(std::make_unique<TTxtTables>(this))
{
    // Lets statements change rows; the changes reach the files through the providers' data sets.
    engine_->SetWritesAllowed(true);
}

TConnectionTXT::~TConnectionTXT()
{
    Disconnect();
}

void TConnectionTXT::Assign(const TPersistent* source)
{
    if (const auto* other = dynamic_cast<const TConnectionTXT*>(source)) {
        Database = other->Database;
        tables_->Assign(other->tables_.get());
        return;
    }
    // Any other source goes to the base connection's Assign.
    TConnection::Assign(source);
}

TTxtTable& TConnectionTXT::FindTable(const QString& name) const
{
    return FindFolderTable<TTxtTable>(*tables_, name);
}

void TConnectionTXT::GetDescription(QStringList& lines)
{
    // Shows Database after macro expansion.
    lines << QStringLiteral("Database: ") + ExpandMacros(Database);
}

void TConnectionTXT::Connect()
{
    // If the base Connect raises, connected_ stays false.
    TFolderConnection::Connect();
    connected_ = true;
}

void TConnectionTXT::Disconnect()
{
    // Drops every provider and its data set; the next statement registers the tables again and
    // rereads the files.
    engine_->Reset();
    connected_ = false;
}

void TConnectionTXT::GetTableNames(QStringList& list)
{
    // Names come from the definitions alone, so no file is read; a name defined twice is listed
    // twice, though only the first is registered.
    for (int i = 0; i < tables_->Count(); ++i)
        list << tables_->Items(i)->TableName();
}

void TConnectionTXT::GetFieldNames(const QString& tableName, QStringList& list)
{
    const TTxtFields& fields = *FindTable(tableName).Fields();
    for (int i = 0; i < fields.Count(); ++i)
        list << fields.Items(i)->FieldName();
}

void TConnectionTXT::RegisterTables()
{
    // A non-empty engine means registration already ran, so tables defined since then are not seen
    // until a reset.
    if (!engine_->TableNames().isEmpty())
        return;
    for (int i = 0; i < tables_->Count(); ++i) {
        const TTxtTable& table = *tables_->Items(i);
        // Of two files with one table name the first defined is used; a
        // table without columns cannot be queried.
        if (engine_->HasTable(table.TableName()) || table.Fields()->Count() == 0)
            continue;
        engine_->RegisterTable(table.TableName(), std::make_shared<TableProvider>(*this, table));
    }
}

int TConnectionTXT::ExecSQL(const QString& sql, const TVornalParams& params)
{
    RegisterTables();
    return int(engine_->Execute(sql, ToParams(params)));
}

int TConnectionTXT::ExecQuery(TQueryDataSet& query, const TVornalParams& params)
{
    // DriverRowSource checks the source's type; the engine comparison also rejects a query made by
    // another text-file connection.
    auto& source = DriverRowSource<TSqlEngineRowSource>(query);
    if (&source.Engine() != engine_.get())
        throw Exception(QStringLiteral("The query does not belong to this connection."));
    RegisterTables();
    // The call parameters go into the query before its SQL runs with them.
    AssignParams(query, params);
    return int(source.Execute(query.SQL(), query.Params()));
}

std::unique_ptr<TdsTxtDataset> TConnectionTXT::CreateTxtDataSet(const QString& tableName)
{
    const TTxtTable& table = FindTable(tableName);
    // A name holding a folder part is refused, so each file is read from the connection's folder.
    if (table.FileName.contains(u'/') || table.FileName.contains(u'\\'))
        throw Exception(QStringLiteral("The file name %1 of a table must not hold a folder.").arg(table.FileName));
    auto data = std::make_unique<TdsTxtDataset>();
    // Auto-save is on, so posted changes reach the file unless DiscardChanges turns it off.
    data->SetAutoSave(true);
    data->SetFileName(ExpandedFolder() + table.FileName);
    data->TxtFields().Assign(table.Fields());
    data->SetFileType(table.FileType);
    data->SetDelimiter(table.Delimiter);
    data->SetCsvFormat(table.CsvFormat);
    TTxtFileOptions options = table.Options;
    // TrimStrings is added as tfoTrimStrFields to a copy, so the definition's Options stay
    // unchanged.
    if (table.TrimStrings)
        options.Include(tfoTrimStrFields);
    data->SetOptions(options);
    data->SetThousandSeparator(table.ThousandSeparator);
    data->SetDecimalSeparator(table.DecimalSeparator);
    data->SetFloatFormat(table.FloatFormat);
    data->SetDateFormat(table.DateFormat);
    data->SetEmptyDate(table.EmptyDate);
    data->SetTimeFormat(table.TimeFormat);
    data->SetEmptyTime(table.EmptyTime);
    data->SetBoolTrue(table.BoolTrue);
    data->SetBoolFalse(table.BoolFalse);
    // Without an encoding the data set keeps its default code page.
    if (!table.Encoding.isEmpty())
        data->SetCodePage(table.Encoding);
    return data;
}

std::unique_ptr<TDataSet> TConnectionTXT::CreateTableDataSet(const QString& tableName)
{
    // Uses the same setup as the engine's providers, but the data set is not registered with the
    // engine.
    return CreateTxtDataSet(tableName);
}

} // namespace vornal
