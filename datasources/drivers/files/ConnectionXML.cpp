#include "ConnectionXML.h"

#include "ConnectionXMLRecords.h"
#include "MemDataSet.h"
#include "SharedFileReads.h"
#include "dsFileUtils.h"

namespace vornal {

// --- table descriptions ---

const TClassInfo& TXmlTable::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TXmlTable>([](TPropertyBuilder<TXmlTable>& p) {
        using T = TXmlTable;
        p.String("FileName", &T::FileName);
        p.String("Root", &T::Root);
        p.Object("Fields", &T::Fields);
        p.String("RecordNode", &T::RecordNode);
        p.Boolean("AttributesAsFields", &T::AttributesAsFields);
        p.Boolean("ExpandNodeAsFields", &T::ExpandNodeAsFields);
        PublishSeparators(p);
        PublishDateTimeAndBooleans(p);
    });
    return info;
}

TXmlTable::TXmlTable(TCollection* collection) : TCollectionItem(collection), fields_(std::make_unique<TTxtFields>()) {}

QString TXmlTable::TableName() const
{
    return ExtractFileNameNoExt(FileName);
}

void TXmlTable::Assign(const TPersistent* source)
{
    auto* other = dynamic_cast<const TXmlTable*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    FileName = other->FileName;
    Root = other->Root;
    fields_->Assign(other->fields_.get());
    RecordNode = other->RecordNode;
    AttributesAsFields = other->AttributesAsFields;
    ExpandNodeAsFields = other->ExpandNodeAsFields;
    TTextValueFormats::operator=(*other);
}

const TClassInfo& TXmlTables::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TXmlTables>();
    return info;
}

TXmlTables::TXmlTables(TPersistent* owner) : TCollection(TXmlTable::StaticClassInfo(), owner) {}

namespace {

// The columns of a table: its fields in order; a name met again (ignoring
// case) gets a number, since only the first field of a name takes values.
std::vector<TFieldDef> XmlFieldDefs(const TXmlTable& table)
{
    std::vector<TFieldDef> defs;
    QStringList names;
    for (int i = 0; i < table.Fields()->Count(); ++i) {
        const TTxtField& field = *table.Fields()->Items(i);
        TFieldDef def;
        def.Name = field.DisplayName();
        for (int n = 2; names.contains(def.Name, Qt::CaseInsensitive); ++n)
            def.Name = field.DisplayName() + u'_' + QString::number(n);
        names << def.Name;
        def.DataType = TxtDataTypeToFieldType(field.DataType());
        def.Size = def.DataType == ftString ? field.Size() : 0;
        defs.push_back(def);
    }
    return defs;
}

// The file as it is now and every setting that decides the rows read from
// it; empty when there is no file (reading it gives the message).
QString XmlShareKey(const TXmlTable& table, const QString& file)
{
    const QString identity = FileIdentity(file);
    if (identity.isEmpty())
        return QString();
    QStringList key{QStringLiteral("xml"), identity, table.Root, table.RecordNode,
                    QString::number(table.AttributesAsFields), QString::number(table.ExpandNodeAsFields),
                    table.ThousandSeparator, table.DecimalSeparator, table.DateFormat, table.EmptyDate,
                    table.TimeFormat, table.EmptyTime, table.BoolTrue, table.BoolFalse};
    for (int i = 0; i < table.Fields()->Count(); ++i) {
        const TTxtField& field = *table.Fields()->Items(i);
        key << field.FieldName() << field.DisplayName() << QString::number(int(field.DataType()))
            << QString::number(field.Size());
    }
    return key.join(QChar(0x1F));
}

} // namespace

// --- the engine's view of a table ---

// The table's columns from its description; its rows read from the file
// when a statement first uses it. The engines of all sessions share the rows
// of a query while the file and description stay as they were.
class TConnectionXML::TableProvider : public ISqlTableProvider {
public:
    TableProvider(TConnectionXML& driver, const TXmlTable& table)
        : driver_(driver), name_(table.TableName()), fields_(XmlFieldDefs(table))
    {
    }

    std::vector<TFieldDef> Fields() override { return fields_; }
    std::shared_ptr<TDataSet> DataSet() override { return driver_.ReadTable(name_); }
    std::unique_ptr<ISqlRowParts> RowParts() override
    {
        const TXmlTable& table = driver_.FindTable(name_);
        return ReadXmlRowParts(table, driver_.TableFile(table), XmlFieldDefs(table));
    }
    // Queries of every session share one read of a file that did not change.
    QString ShareKey() override
    {
        const TXmlTable& table = driver_.FindTable(name_);
        return XmlShareKey(table, driver_.TableFile(table));
    }

private:
    TConnectionXML& driver_;
    QString name_;
    std::vector<TFieldDef> fields_;
};

// --- the driver ---

const TClassInfo& TConnectionXML::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TConnectionXML>(
        [](TPropertyBuilder<TConnectionXML>& p) { p.Object("Tables", &TConnectionXML::Tables); });
    return info;
}

TConnectionXML::TConnectionXML() : tables_(std::make_unique<TXmlTables>(this)) {}

TConnectionXML::~TConnectionXML()
{
    // Queries that outlive the driver find the engine empty.
    engine_->Reset();
}

void TConnectionXML::Assign(const TPersistent* source)
{
    if (const auto* other = dynamic_cast<const TConnectionXML*>(source)) {
        Database = other->Database;
        tables_->Assign(other->tables_.get());
        return;
    }
    TConnection::Assign(source);
}

TXmlTable& TConnectionXML::FindTable(const QString& name) const
{
    return FindFolderTable<TXmlTable>(*tables_, name);
}

void TConnectionXML::GetDescription(QStringList& lines)
{
    lines << QStringLiteral("Database: ") + Database;
}

bool TConnectionXML::IsConnected() const
{
    return const_cast<TConnectionXML*>(this)->FolderExists();
}

void TConnectionXML::GetTableNames(QStringList& list)
{
    for (int i = 0; i < tables_->Count(); ++i)
        list << tables_->Items(i)->TableName();
}

void TConnectionXML::GetFieldNames(const QString& tableName, QStringList& list)
{
    const std::unique_ptr<TMemDataSet> data = ReadTable(tableName);
    for (int i = 0; i < data->FieldDefs().Count(); ++i)
        list << data->FieldDefs()[i].Name;
}

int TConnectionXML::ExecSQL(const QString&, const TVornalParams&)
{
    return -1;
}

int TConnectionXML::ExecQuery(TQueryDataSet&, const TVornalParams&)
{
    return -1;
}

std::unique_ptr<TDataSet> TConnectionXML::CreateTableDataSet(const QString& tableName)
{
    return ReadTable(tableName);
}

void TConnectionXML::RegisterTables()
{
    if (!engine_->TableNames().isEmpty())
        return;
    for (int i = 0; i < tables_->Count(); ++i) {
        const TXmlTable& table = *tables_->Items(i);
        // Of two files with one table name the first described is used; a
        // table without columns cannot be queried.
        if (engine_->HasTable(table.TableName()) || table.Fields()->Count() == 0)
            continue;
        engine_->RegisterTable(table.TableName(), std::make_shared<TableProvider>(*this, table));
    }
}

// --- reading a table ---

QString TConnectionXML::TableFile(const TXmlTable& table)
{
    if (table.FileName.contains(u'/') || table.FileName.contains(u'\\'))
        throw Exception(QStringLiteral("The file name %1 of a table must not hold a folder.").arg(table.FileName));
    return ExpandedFolder() + table.FileName;
}

std::unique_ptr<TMemDataSet> TConnectionXML::ReadTable(const QString& tableName)
{
    const TXmlTable& table = FindTable(tableName);
    const QString fileName = TableFile(table);
    auto data = std::make_unique<TMemDataSet>();
    for (const TFieldDef& def : XmlFieldDefs(table))
        data->FieldDefs().Add(def.Name, def.DataType, def.Size);
    data->Open();
    ReadXmlRecords(table, fileName, *data);
    data->First();
    return data;
}

} // namespace vornal
