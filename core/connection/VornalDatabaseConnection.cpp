/*
 * Implements the shared behaviour of connection drivers and the registry that creates them by
 * class name. The base class streams two properties, copies settings property by property, caches
 * catalogue names and builds the standard SQL texts. It also checks and filters query texts before
 * a driver's NewQuery runs them, and copies records between data sets for imports. Generated SQL
 * puts its parts on lines joined by CR LF. The registry is a lock-guarded list of class info,
 * factory and driver-name function; CreateConnection resolves a name under a read lock and calls
 * the factory only after releasing it.
 */
#include "VornalDatabaseConnection.h"

#include "ClassRegistry.h"
#include "ConnectionFrame.h"
#include "dsSimpleEncode.h"

#include <QReadWriteLock>
#include <algorithm>
#include <cmath>
#include <vector>

namespace vornal {

// Global progress sink shared by every connection; ImportDataSet calls it only when it is set and
// the source reports at least one record.
std::function<void(int percent)> ImportProgress;

namespace {

// Line separator of every SQL text built in this file, so each clause sits on its own line.
const QString LineBreak = QStringLiteral("\r\n");

} // namespace

const TClassInfo& TConnection::StaticClassInfo()
{
    // Built once, on the first call; the SQL list is published but not written to the project
    // file, and Coded has false as its default.
    static const TClassInfo info = DescribeClass<TConnection>([](TPropertyBuilder<TConnection>& p) {
        p.Boolean("Coded", &TConnection::Coded, &TConnection::SetCoded).Default(false);
        p.Object("SQL", &TConnection::SQL).Stored(false);
    });
    return info;
}

// The statement list always exists, so SQL() never returns null and SetSQL can copy into it.
TConnection::TConnection() : sql_(std::make_unique<TStringList>()) {}

TConnection::~TConnection() = default;

void TConnection::Assign(const TPersistent* source)
{
    // A null source, or one of another class, is handed to the base Assign, because the property
    // walk below needs both sides to share one property table.
    if (!source || &source->ClassInfo() != &ClassInfo()) {
        TPersistent::Assign(source);
        return;
    }
    for (const auto& info : ClassInfo().properties) {
        const TPropInfo& p = *info;
        switch (p.kind) {
        case TTypeKind::Float: p.setFloat(*this, p.getFloat(*source)); break;
        case TTypeKind::String: p.setString(*this, p.getString(*source)); break;
        case TTypeKind::StringList: p.setStringList(*this, p.getStringList(*source)); break;
        case TTypeKind::Binary: p.setBinary(*this, p.getBinary(*source)); break;
        // Object properties are copied into the object this connection already holds, not
        // replaced; a property whose target is null is skipped.
        case TTypeKind::Object:
            if (TPersistent* target = p.getObject(*this))
                target->Assign(p.getObject(*source));
            break;
        default: p.setOrd(*this, p.getOrd(*source)); break;
        }
    }
}

void TConnection::SetSQL(const TStrings* lines)
{
    // A null list empties the statements instead of dropping the owned list.
    if (lines)
        sql_->Assign(lines);
    else
        sql_->Clear();
}

// --- settings ---

std::unique_ptr<IConnectionFrame> TConnection::CreateFrame()
{
    // The lookup uses the runtime class name, so a derived driver finds the frame registered for
    // its own class rather than for TConnection.
    const TConnectionFrameFactory factory = ConnectionFrameFactory(ClassName());
    if (!factory)
        throw Exception(QStringLiteral("No settings frame for %1.").arg(ClassName()));
    return factory(*this);
}

void TConnection::ReadFromFrame(const IConnectionFrame& frame)
{
    frame.ReadSettings(*this);
}

void TConnection::WriteToFrame(IConnectionFrame& frame) const
{
    frame.ShowSettings(*this);
}

// --- catalogue ---

QString TConnection::GetTableScript(const QString&)
{
    return QString();
}

// Nothing here clears tables_ after the first fill, so tables created later do not appear in this
// list or in GetFieldList.
QStringList TConnection::GetTableList()
{
    if (!tables_) {
        QStringList names;
        GetTableNames(names);
        tables_ = names;
    }
    return *tables_;
}

QStringList TConnection::GetFieldList(const QString& tableName)
{
    // The field cache is keyed by the table's position in the cached list, and the matched entry,
    // not tableName, goes to GetFieldNames, so the catalogue's spelling is used. Example: with
    // tables Orders and Items, the name items gives index 1, which is cached on the first call.
    const QStringList tables = GetTableList();
    const auto match = [&](const QString& t) { return t.compare(tableName, Qt::CaseInsensitive) == 0; };
    const auto it = std::find_if(tables.begin(), tables.end(), match);
    if (it == tables.end())
        return QStringList();
    const int index = int(it - tables.begin());
    auto cached = fields_.find(index);
    if (cached == fields_.end()) {
        QStringList names;
        GetFieldNames(*it, names);
        cached = fields_.insert(index, names);
    }
    return *cached;
}

// --- queries ---

void TConnection::GetSQLParams(const QString& sql, TVornalParams& params)
{
    // The scan uses the driver's lexical rules, so what counts as quoted text or a comment is
    // decided by the dialect.
    for (const TSqlParamRef& ref : FindSqlParams(sql, GetSQLLexicalRules()))
        params.append({ref.name, Variant()});
}

QString TConnection::StandardSQLLiteralText(const QString& text)
{
    // Example: O'Brien becomes O''Brien; the caller adds the enclosing quotes.
    QString body = text;
    return body.replace(u'\'', QStringLiteral("''"));
}

void TConnection::AssignParams(TQueryDataSet& query, const TVornalParams& params) const
{
    // FindParam gives null for a missing name, which is skipped instead of raising the way
    // ParamByName does.
    for (const TVornalParam& p : params)
        if (TParam* target = query.Params().FindParam(p.Name))
            target->SetValue(p.Value);
}

std::unique_ptr<TQueryDataSet> TConnection::OpenQuery(const QString& sql, const TVornalParams& params)
{
    // The check comes before the query exists, so a refused text creates no engine object.
    CheckSelectOnly(sql);
    std::unique_ptr<TQueryDataSet> query = NewQuery();
    query->SetSQL(sql);
    AssignParams(*query, params);
    return query;
}

void TConnection::ReopenQuery(TQueryDataSet& query, const QString& sql, const TVornalParams& params,
                              const TFilterEntries& filter)
{
    CheckSelectOnly(sql);
    // The query is closed before its text changes. Filter values are bound first and the caller's
    // values after, so a caller parameter with the same name as a filter parameter wins.
    query.Close();
    query.SetSQL(AppendFilterCondition(sql, filter));
    for (const TVornalParam& p : FilterParams(filter))
        query.ParamByName(p.Name).SetValue(p.Value);
    AssignParams(query, params);
    query.Open();
}

Variant TConnection::LookupValue(const QString& sql, const QString& keyField, const QString& resultField,
                                 const TVornalParams& params)
{
    // A fresh query is made on each call and freed on return; no statement check is made here.
    std::unique_ptr<TQueryDataSet> query = NewQuery();
    query->SetSQL(LookupSQL(sql, keyField));
    AssignParams(*query, params);
    query->Open();
    // An empty result and a null field both give null, so a caller cannot tell a missing key from
    // a null value.
    if (query->IsEmpty())
        return Variant::null();
    const TField& field = query->FieldByName(resultField);
    return field.IsNull() ? Variant::null() : field.Value();
}

int TConnection::ImportTable(TDataSet&, const QString&, const QString&, const QString&, const QString&)
{
    // Every call raises here; only an overriding driver imports.
    throw Exception(QStringLiteral("Importing not supported."));
}

bool TConnection::OptionalCapability(const Variant&) const
{
    // No optional capability is offered, whatever the argument.
    return false;
}

// --- SQL texts ---

QString TConnection::GetFieldSQLType(const TField& field) const
{
    QString type;
    // Types that share a column type fall through to one case, and sized types take field.Size().
    // Example: a ftWideString of 40 gives NVARCHAR(40).
    switch (field.DataType()) {
    case ftString:
    case ftFixedChar: type = QStringLiteral("VARCHAR(%1)").arg(field.Size()); break;
    case ftSmallint:
    case ftWord: type = QStringLiteral("SMALLINT"); break;
    case ftInteger: type = QStringLiteral("INT"); break;
    case ftBoolean: type = QStringLiteral("BIT"); break;
    case ftFloat: type = QStringLiteral("FLOAT"); break;
    case ftCurrency: type = QStringLiteral("MONEY"); break;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: type = QStringLiteral("DATETIME"); break;
    case ftAutoInc: type = QStringLiteral("INTEGER IDENTITY"); break;
    case ftBlob: type = QStringLiteral("BINARY"); break;
    case ftMemo:
    case ftFmtMemo: type = QStringLiteral("TEXT"); break;
    case ftWideString:
    case ftFixedWideChar: type = QStringLiteral("NVARCHAR(%1)").arg(field.Size()); break;
    case ftLargeint: type = QStringLiteral("INTEGER"); break;
    case ftGuid: type = QStringLiteral("UNIQUEIDENTIFIER"); break;
    case ftWideMemo: type = QStringLiteral("NTEXT"); break;
    default: type = QStringLiteral("UNKNOWN"); break;
    }
    // Each column line ends in a comma, which GetCreateTableSQL removes from the last line.
    // Example: field Name, ftString of 30, gives "Name VARCHAR(30),".
    return field.FieldName() + u' ' + type + u',';
}

QString TConnection::GetCreateTableSQL(const QString& tableName, const TDataSet& dataSet) const
{
    // Without this check, the chop below would cut the opening parenthesis.
    if (dataSet.FieldCount() == 0)
        throw Exception(QStringLiteral("No fields"));
    QString sql = QStringLiteral("CREATE TABLE ") + tableName + QStringLiteral(" (");
    // Example: ID (ftAutoInc) and Name (ftString, 30) give CREATE TABLE T ( CR LF ID INTEGER
    // IDENTITY, CR LF Name VARCHAR(30)) after the chop.
    for (const auto& field : dataSet.Fields())
        sql += LineBreak + GetFieldSQLType(*field);
    sql.chop(1); // the last comma
    return sql + u')';
}

QString TConnection::GetPreviewSQL(const QString& tableName)
{
    return QStringLiteral("SELECT * FROM ") + tableName;
}

QString TConnection::GetDropTableSQL(const QString& tableName)
{
    return QStringLiteral("DROP TABLE ") + tableName;
}

QString TConnection::GetDeleteSQL(const QString& tableName)
{
    return QStringLiteral("DELETE FROM ") + tableName + LineBreak + QStringLiteral("WHERE conditions");
}

QString TConnection::GetUpdateSQL(const QString& tableName)
{
    // Field names come from the engine catalogue, not the cache, and each field is set from a
    // parameter of its own name. Example: fields A and B give UPDATE T, then SET A=:A, then B=:B,
    // each on its own line.
    QStringList fields;
    GetFieldNames(tableName, fields);
    QStringList assignments;
    for (const QString& f : fields)
        assignments << f + QStringLiteral("=:") + f;
    return QStringLiteral("UPDATE ") + tableName + LineBreak + QStringLiteral("SET ")
        + assignments.join(u',' + LineBreak) + LineBreak + QStringLiteral("WHERE conditions");
}

QString TConnection::GetInsertSQL(const QString& tableName)
{
    QStringList fields;
    GetFieldNames(tableName, fields);
    QStringList params;
    for (const QString& f : fields)
        params << u':' + f;
    // Example: fields A and B give INSERT INTO T( / A, / B / ) / VALUES ( / :A, / :B / ), with
    // each slash marking a CR LF.
    const QString separator = u',' + LineBreak;
    return QStringLiteral("INSERT INTO ") + tableName + u'(' + LineBreak + fields.join(separator) + LineBreak + u')'
        + LineBreak + QStringLiteral("VALUES (") + LineBreak + params.join(separator) + LineBreak + u')';
}

QString TConnection::GetSelectSQL(const QString& tableName)
{
    return QStringLiteral("SELECT * FROM ") + tableName;
}

// --- shared helpers ---

void TConnection::CheckSelectOnly(const QString& sql) const
{
    // Only the first word, in upper case, is tested, and the second-statement check runs even when
    // SelectOnly is false.
    const SqlLexicalRules rules = GetSQLLexicalRules();
    if (SelectOnly) {
        const QString word = FirstSqlWord(sql, rules).toUpper();
        if (word == u"DELETE" || word == u"UPDATE" || word == u"INSERT")
            throw Exception(QStringLiteral("Only SELECT can be used in OpenQuery"));
    }
    if (HasStatementTail(sql, rules))
        throw Exception(QStringLiteral("Only one statement can be used in OpenQuery"));
}

QString TConnection::ExpandMacros(const QString& text)
{
    QString result = text;
    // The handler edits result in place; without one, the text comes back unchanged.
    if (OnExpandMacros)
        OnExpandMacros(this, result);
    return result;
}

namespace {

// Trimmed names of a comma list; an empty list gives none.
QStringList SplitNames(const QString& list)
{
    QStringList names;
    // Blank input gives no names rather than one empty name, while inner empty entries stay.
    // Example: A,,B gives A, an empty name, then B, and the import reads the empty name as a
    // skipped field.
    if (list.trimmed().isEmpty())
        return names;
    for (const QString& n : list.split(u','))
        names << n.trimmed();
    return names;
}

} // namespace

int TConnection::ImportDataSet(TDataSet& source, TDataSet& target, const QString& fieldNames,
                               const QString& keyFields, const QString& mode)
{
    // Mode is compared with case, so skip in lower case, or any unknown word, inserts.
    enum { Insert, Skip, Overwrite, Delete } action = Insert;
    if (mode == u"SKIP")
        action = Skip;
    else if (mode == u"OVERWRITE")
        action = Overwrite;
    else if (mode == u"DELETE")
        action = Delete;

    // Target names by source position; an empty name leaves that source field out.
    const QStringList names = SplitNames(fieldNames);
    // There may be fewer names than source fields, in which case the trailing source fields are
    // ignored, but there may not be more.
    if (names.size() > source.FieldCount())
        throw Exception(QStringLiteral("The source has fewer fields than the import names."));
    // Locate takes the key list separated by semicolons with no spaces, so "A, B" becomes A;B.
    QString locateKeys = keyFields;
    locateKeys.replace(u',', u';').remove(u' ');
    std::vector<int> keyPositions;
    // Insert mode needs no keys. Each key must be one of the import names, and its position there
    // is the source field whose value is looked up. Example: names X,,Y with key Y give position
    // 2.
    if (action != Insert)
        for (const QString& key : SplitNames(keyFields)) {
            const auto match = [&](const QString& n) { return n.compare(key, Qt::CaseInsensitive) == 0; };
            const auto position = std::find_if(names.begin(), names.end(), match) - names.begin();
            if (position == names.size())
                throw Exception(QStringLiteral("Key field %1 is not imported.").arg(key));
            keyPositions.push_back(int(position));
        }

    const int total = source.RecordCount();
    int processed = 0;
    // Rounded percentage of processed records. Example: 1 of 3 gives 33, and 2 of 3 gives 67.
    const auto counted = [&] {
        ++processed;
        if (ImportProgress && total > 0)
            ImportProgress(int(std::lround(100.0 * processed / total)));
    };

    for (; !source.Eof(); source.Next()) {
        try {
            if (action != Insert) {
                std::vector<Variant> keys;
                for (int position : keyPositions)
                    keys.push_back(source.Fields()[position]->Value());
                // Key values are read from the source by position and located in the target under
                // the key names.
                const bool found = target.Locate(locateKeys, keys);
                if (action == Delete) {
                    // A key the target lacks has nothing to delete.
                    if (found) {
                        target.Delete();
                        counted();
                    }
                    // continue skips the counter below, so Delete counts only the records it
                    // removed, and Skip counts none of the records it passes over.
                    continue;
                }
                if (found && action == Skip)
                    continue;
                if (found)
                    target.Edit();
                else
                    target.Insert();
            } else {
                target.Insert();
            }
            for (int i = 0; i < int(names.size()); ++i) {
                const TField* from = source.Fields()[i];
                // An empty name or a null source value leaves the target field as it was, so an
                // edited record keeps its old value there.
                if (!names[i].isEmpty() && !from->IsNull())
                    target.FieldByName(names[i]).SetValue(from->Value());
            }
            target.Post();
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            if (target.State() == dsEdit || target.State() == dsInsert)
                target.Cancel();
            if (OnImportError)
                OnImportError(e.message());
        }
        counted();
    }
    return processed;
}

int TConnection::ImportIntoTable(TDataSet& source, TDataSet& target, const QString& fieldNames,
                                 const QString& keyFields, const QString& mode)
{
    int failed = 0;
    QString firstFailure;
    // The caller's handler is copied so the wrapper can forward to it, and it is put back
    // afterwards on both the normal and the throwing path.
    const std::function<void(const QString&)> handler = OnImportError;
    OnImportError = [&](const QString& message) {
        if (failed++ == 0)
            firstFailure = message;
        if (handler)
            handler(message);
    };
    int processed = 0;
    try {
        processed = ImportDataSet(source, target, fieldNames, keyFields, mode);
    } catch (...) {
        OnImportError = handler;
        throw;
    }
    OnImportError = handler;
    // With a handler, each failure was reported as it happened, so no summary is raised. Example:
    // 10 processed with 2 failures returns 8; without a handler, it raises "2 of 10 records could
    // not be imported" followed by the first message.
    if (failed > 0 && !handler)
        throw Exception(QStringLiteral("%1 of %2 records could not be imported: %3")
                            .arg(failed)
                            .arg(processed)
                            .arg(firstFailure));
    return processed - failed;
}

QString TConnection::BuildFilterCondition(const TFilterEntries& filter)
{
    QStringList parts;
    for (const TFilterEntry& e : filter) {
        // Parameter names are Flt plus the field name, with From and To added for a range.
        // Example: a between entry on Price gives Price BETWEEN :FltPriceFrom AND :FltPriceTo.
        const QString param = QStringLiteral(":Flt") + e.FieldName;
        switch (e.Kind) {
        case fltEqual: parts << e.FieldName + QStringLiteral(" = ") + param; break;
        case fltBetween:
            parts << e.FieldName + QStringLiteral(" BETWEEN ") + param + QStringLiteral("From AND ") + param
                    + QStringLiteral("To");
            break;
        case fltLike: parts << e.FieldName + QStringLiteral(" LIKE ") + param; break;
        // Other kinds add nothing, and the parts are joined with AND, so an empty filter, or one
        // of unknown kinds only, gives an empty condition.
        default: break;
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

QString TConnection::AppendFilterCondition(const QString& sql, const TFilterEntries& filter) const
{
    const QString condition = BuildFilterCondition(filter);
    if (condition.isEmpty())
        return sql;
    // A condition after the statement's own ";" would start a second statement.
    const qsizetype end = FirstStatementEnd(sql, GetSQLLexicalRules());
    // A negative end keeps the whole text.
    QString text = end < 0 ? sql : sql.left(end);
    // WHERE is searched for anywhere in the upper-cased text, and any occurrence picks AND.
    const bool hasWhere = text.toUpper().contains(QStringLiteral("WHERE"));
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text += LineBreak;
    text += hasWhere ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ");
    // Example: SELECT * FROM T; with a condition gives SELECT * FROM T, CR LF, " WHERE ", CR LF,
    // then the condition in parentheses.
    return text + LineBreak + u'(' + condition + u')';
}

TVornalParams TConnection::FilterParams(const TFilterEntries& filter)
{
    TVornalParams params;
    const auto add = [&](const QString& name, const Variant& value) { params.append({name, value}); };
    for (const TFilterEntry& e : filter) {
        const QString name = QStringLiteral("Flt") + e.FieldName;
        const TFieldType t = e.DataType;
        // Text types have every * turned into % in each value; plain types pass their values
        // unchanged, and types in neither group add no parameter.
        const bool text = t == ftString || t == ftMemo || t == ftFixedChar || t == ftWideString
            || t == ftFixedWideChar || t == ftWideMemo;
        const bool plain = t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftCurrency
            || t == ftBCD || t == ftAutoInc || t == ftLargeint || t == ftDate || t == ftTime || t == ftDateTime;
        if (text) {
            const auto pattern = [](const Variant& v) { return Variant(ToLikePattern(v.toString())); };
            if (e.Kind == fltEqual)
                add(name, pattern(e.Value));
            else if (e.Kind == fltBetween) {
                add(name + QStringLiteral("From"), pattern(e.Value));
                add(name + QStringLiteral("To"), pattern(e.Value2));
            } else if (e.Kind == fltLike)
                add(name, Variant(ToLikePattern(e.Value.toString()) + u'%'));
        } else if (plain) {
            // Plain types add no parameter for a Like entry.
            if (e.Kind == fltEqual)
                add(name, e.Value);
            else if (e.Kind == fltBetween) {
                add(name + QStringLiteral("From"), e.Value);
                add(name + QStringLiteral("To"), e.Value2);
            }
        }
    }
    return params;
}

QString TConnection::LookupSQL(const QString& sql, const QString& keyField)
{
    // This WHERE test is case-sensitive, unlike the one in AppendFilterCondition. Example: SELECT
    // * FROM T with key ID gives SELECT * FROM T, CR LF, WHERE ID = :ID.
    return sql + LineBreak + (sql.contains(QStringLiteral("WHERE")) ? QStringLiteral("AND ") : QStringLiteral("WHERE "))
        + keyField + QStringLiteral(" = :") + keyField;
}

QString TConnection::ToLikePattern(const QString& value)
{
    QString result = value;
    return result.replace(u'*', u'%');
}

QString TConnection::MaskedPassword(const QString& plain)
{
    // The mask has a fixed length, so the password's length is not shown either.
    return plain.isEmpty() ? QString() : QStringLiteral("********");
}

QString TConnection::StoredText(const QString& plain) const
{
    // Both directions follow coded_, so a text stored while Coded is set must be read back while
    // it is still set.
    return coded_ ? EncryptString(plain) : plain;
}

QString TConnection::PlainText(const QString& stored) const
{
    return coded_ ? DecryptString(stored) : stored;
}

// --- registry ---

namespace {

// One driver class: its class info, which UnregisterConnection also uses as its identity, its
// factory and the function that gives its display name.
struct TRegisteredConnection {
    const TClassInfo* info;
    TConnectionFactory factory;
    QString (*driverName)();
};

struct TConnectionRegistry {
    QReadWriteLock lock;
    std::vector<TRegisteredConnection> entries;

    // Case-insensitive, first match wins; callers hold the lock.
    const TRegisteredConnection* Find(QStringView name) const
    {
        for (const auto& e : entries)
            if (e.info->name.compare(name, Qt::CaseInsensitive) == 0)
                return &e;
        return nullptr;
    }
};

TConnectionRegistry& Registry()
{
    static TConnectionRegistry registry;
    return registry;
}

// Marked noreturn, so callers may use the entry after the null check.
[[noreturn]] void ClassNotFound(const QString& name)
{
    throw EClassNotFound(QStringLiteral("Class %1 not found").arg(name));
}

} // namespace

void RegisterConnection(const TClassInfo& info, TConnectionFactory factory, QString (*driverName)())
{
    // The class is registered for streaming before the lock is taken, and even when the name is
    // already listed.
    RegisterClass(info);
    TConnectionRegistry& r = Registry();
    QWriteLocker locker(&r.lock);
    if (!r.Find(info.name))
        r.entries.push_back({&info, std::move(factory), driverName});
}

void UnregisterConnection(const TClassInfo& info)
{
    TConnectionRegistry& r = Registry();
    {
        QWriteLocker locker(&r.lock);
        // Entries are matched by the address of their class info, not by name, and the class is
        // unregistered after the lock is released.
        std::erase_if(r.entries, [&](const TRegisteredConnection& e) { return e.info == &info; });
    }
    UnregisterClass(info);
}

QStringList RegisteredConnections()
{
    TConnectionRegistry& r = Registry();
    QReadLocker locker(&r.lock);
    QStringList names;
    for (const auto& e : r.entries)
        names << e.info->name;
    return names;
}

QString GetConnectionDriverName(const QString& className)
{
    TConnectionRegistry& r = Registry();
    QReadLocker locker(&r.lock);
    const TRegisteredConnection* e = r.Find(className);
    if (!e)
        ClassNotFound(className);
    // The driver-name function is called while the read lock is still held.
    return e->driverName();
}

std::unique_ptr<TConnection> CreateConnection(const QString& className)
{
    TConnectionFactory factory;
    {
        TConnectionRegistry& r = Registry();
        QReadLocker locker(&r.lock);
        const TRegisteredConnection* e = r.Find(className);
        // The streaming registry must still map the name to the same class info, so a class that
        // was unregistered or replaced there is refused.
        if (!e || GetClass(className) != e->info)
            ClassNotFound(className);
        factory = e->factory;
    }
    // The factory is copied out and called after the lock is released.
    return factory();
}

} // namespace vornal
