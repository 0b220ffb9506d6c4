/*
 * Reads an ini-style ETL definition, checks it, runs its SQLite query read-only and turns the
 * result rows into an in-memory cube. ReadEtlFile validates every key and resolves paths against
 * the ETL file's folder. BuildCube opens the database, maps each configured column name to a
 * result column and streams the rows: each dimension value becomes a member index per fact, and
 * each measure value is stored with a null flag. After the scan, each dimension's members are
 * sorted and the fact indexes are renumbered to match. RunEtlFile chains both steps with
 * WriteCubeFile, and every fault goes through etlFault so the message begins with the file and the
 * key.
 */
#include "EtlFile.h"

#include "CubeFile.h"
#include "Exception.h"
#include "IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <numeric>
#include <sqlite3.h>

namespace vornal::olap {

namespace {

[[noreturn]] void etlFault(const EtlDefinition& etl, const QString& where, const QString& problem)
{
    throw Exception(QStringLiteral("%1: %2 %3").arg(etl.fileName, where, problem));
}

QString requiredValue(const EtlDefinition& etl, const IniFile& ini, const QString& section, const QString& key)
{
    // Trimming first means a value made only of blanks counts as missing.
    const QString value = ini.readString(section, key).trimmed();
    if (value.isEmpty())
        etlFault(etl, QStringLiteral("[%1] %2").arg(section, key), QStringLiteral("is missing."));
    return value;
}

QStringList nameList(const QString& text)
{
    // Splits on commas, trims each name and drops blank parts, so "Year, ,Region" gives ["Year",
    // "Region"]; repeated names are kept.
    QStringList names;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            names << part.trimmed();
    return names;
}

// The statement must be a single query that reads: it starts with SELECT or
// WITH (after blanks and comments) and SQLite calls it read-only.
bool looksLikeSelect(const QString& sql)
{
    static const QRegularExpression lead(QStringLiteral(R"(^(?:\s+|--[^\n]*\n?|/\*.*?\*/)*(\w+))"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = lead.match(sql);
    if (!match.hasMatch())
        return false;
    const QString word = match.captured(1).toUpper();
    return word == QLatin1String("SELECT") || word == QLatin1String("WITH");
}

// One deleter serves both handle types through overloads, so each unique_ptr below closes its
// handle on every exit path, throws included.
struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

// Member texts sorted: as numbers when every member is one, else as text.
std::vector<quint32> sortedOrder(const QStringList& members)
{
    // order starts as 0..n-1 and is permuted; stable sorting keeps equal members in first-seen
    // order.
    std::vector<quint32> order(static_cast<size_t>(members.size()));
    std::iota(order.begin(), order.end(), 0u);
    std::vector<double> numbers;
    bool numeric = true;
    for (const QString& m : members) {
        bool ok = false;
        numbers.push_back(m.toDouble(&ok));
        // A single member that does not parse, an empty text included, switches the whole
        // dimension to text order: "10", "9", "2" sort numerically as 2, 9, 10, while "10", "9",
        // "x" sort as text as "10", "9", "x".
        numeric = numeric && ok;
    }
    if (numeric)
        std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return numbers[a] < numbers[b]; });
    else
        std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return members[a] < members[b]; });
    return order;
}

// order[i] is the old index of the member placed at i, and newIndex inverts it so that every
// memberOfFact entry can be rewritten. With members ["b", "a"] and facts [0, 1, 0]: order is [1,
// 0], newIndex is [1, 0], members become ["a", "b"] and facts become [1, 0, 1].
void sortMembers(CubeDimension& dimension)
{
    const std::vector<quint32> order = sortedOrder(dimension.members);
    std::vector<quint32> newIndex(order.size());
    QStringList sorted;
    sorted.reserve(dimension.members.size());
    for (size_t i = 0; i < order.size(); ++i) {
        newIndex[order[i]] = static_cast<quint32>(i);
        sorted << dimension.members[order[i]];
    }
    dimension.members = sorted;
    for (quint32& member : dimension.memberOfFact)
        member = newIndex[member];
}

// A member's name: a text whole (a NUL inside it included), a blob by its kind
// as the grid shows it, since its bytes are no text.
QString MemberText(sqlite3_stmt* stmt, int column)
{
    if (sqlite3_column_type(stmt, column) == SQLITE_BLOB)
        return QStringLiteral("(BLOB)");
    // Text is fetched before the byte count, so the count is the length of that UTF-8 text. The
    // explicit length keeps an embedded NUL, and an SQL NULL yields a null QString, so all NULLs
    // share one member.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)) : QString();
}

} // namespace

EtlDefinition ReadEtlFile(const QString& fileName)
{
    EtlDefinition etl;
    etl.fileName = fileName;
    const QFileInfo info(fileName);
    // Checked before parsing, so a missing or unreadable file gives this message and not one fault
    // per key.
    if (!info.isFile() || !info.isReadable())
        throw Exception(QStringLiteral("%1: the ETL file cannot be read.").arg(fileName));
    const IniFile ini(fileName);
    const QDir folder = info.absoluteDir();
    // Relative paths are taken from the ETL file's folder, not the working directory;
    // "../data/s.db" beside /p/etl/x.volap becomes /p/data/s.db.
    const auto absolute = [&](const QString& path) { return QDir::cleanPath(folder.absoluteFilePath(path)); };

    etl.cubeName = requiredValue(etl, ini, QStringLiteral("Cube"), QStringLiteral("Name"));
    etl.cubeFile = absolute(requiredValue(etl, ini, QStringLiteral("Cube"), QStringLiteral("File")));
    etl.database = absolute(requiredValue(etl, ini, QStringLiteral("Source"), QStringLiteral("Database")));
    etl.sql = requiredValue(etl, ini, QStringLiteral("Source"), QStringLiteral("SQL"));
    if (!looksLikeSelect(etl.sql))
        etlFault(etl, QStringLiteral("[Source] SQL"), QStringLiteral("is not a SELECT statement."));

    QStringList names;
    // Each key in [Dimensions] becomes one dimension in the order ini.keys returns; names collects
    // them so Rows and Columns can be checked.
    for (const QString& key : ini.keys(QStringLiteral("Dimensions"))) {
        const QString column = ini.readString(QStringLiteral("Dimensions"), key).trimmed();
        if (column.isEmpty())
            etlFault(etl, QStringLiteral("[Dimensions] %1").arg(key), QStringLiteral("names no column."));
        etl.dimensions.emplace_back(key, column);
        names << key;
    }
    if (etl.dimensions.empty())
        etlFault(etl, QStringLiteral("[Dimensions]"), QStringLiteral("names no dimension."));
    for (const QString& key : ini.keys(QStringLiteral("Measures"))) {
        const QString where = QStringLiteral("[Measures] %1").arg(key);
        // Splitting on every comma means "Amount,Sum" passes, while "Amount" or "Amount,Sum,x" (or
        // a column name containing a comma) fails the size check.
        const QStringList parts = ini.readString(QStringLiteral("Measures"), key).split(u',');
        if (parts.size() != 2 || parts[0].trimmed().isEmpty())
            etlFault(etl, where, QStringLiteral("is not \"column,aggregation\"."));
        const std::optional<Aggregation> aggregation = AggregationFromName(parts[1]);
        if (!aggregation)
            etlFault(etl, where,
                     QStringLiteral("has the unknown aggregation \"%1\" (Sum, Count, Min, Max or Average).")
                         .arg(parts[1].trimmed()));
        etl.measures.push_back({key, parts[0].trimmed(), *aggregation});
    }
    if (etl.measures.empty())
        etlFault(etl, QStringLiteral("[Measures]"), QStringLiteral("names no measure."));

    // The same check runs for both keys; the conditional expression picks the list that receives
    // the result.
    for (const char* key : {"Rows", "Columns"}) {
        const QStringList list = nameList(ini.readString(QStringLiteral("Cube"), QLatin1String(key)));
        for (const QString& name : list)
            if (!names.contains(name))
                etlFault(etl, QStringLiteral("[Cube] %1").arg(QLatin1String(key)),
                         QStringLiteral("names no dimension \"%1\".").arg(name));
        (QLatin1String(key) == QLatin1String("Rows") ? etl.rows : etl.columns) = list;
    }
    // A dimension may sit on only one axis.
    for (const QString& name : etl.rows)
        if (etl.columns.contains(name))
            etlFault(etl, QStringLiteral("[Cube] Columns"),
                     QStringLiteral("names \"%1\", which is on the rows.").arg(name));
    // When neither axis is given, the first dimension goes on the rows, so the default layout is
    // never empty.
    if (etl.rows.isEmpty() && etl.columns.isEmpty())
        etl.rows << etl.dimensions.front().first;
    return etl;
}

OlapCube BuildCube(const EtlDefinition& etl)
{
    const QString source = QStringLiteral("[Source] Database");
    // Checked before opening, so a missing database gets its own message.
    if (!QFileInfo(etl.database).isFile())
        etlFault(etl, source, QStringLiteral("%1 does not exist.").arg(etl.database));
    sqlite3* rawDb = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(etl.database).constData(), &rawDb, SQLITE_OPEN_READONLY, nullptr);
    // The handle is wrapped before the result is checked, because SQLite can return a handle even
    // when opening fails; it must still be closed, and the error text is read from it.
    std::unique_ptr<sqlite3, SqliteCloser> db(rawDb);
    if (opened != SQLITE_OK)
        etlFault(etl, source, QStringLiteral("%1 cannot be opened: %2.").arg(etl.database, QString::fromUtf8(sqlite3_errmsg(rawDb))));

    const QByteArray sql = etl.sql.toUtf8();
    sqlite3_stmt* rawStmt = nullptr;
    const char* tail = nullptr;
    // Only the first statement is compiled; tail points at whatever follows it.
    const int prepared = sqlite3_prepare_v2(db.get(), sql.constData(), static_cast<int>(sql.size()), &rawStmt, &tail);
    std::unique_ptr<sqlite3_stmt, SqliteCloser> stmt(rawStmt);
    const QString where = QStringLiteral("[Source] SQL");
    if (prepared != SQLITE_OK)
        etlFault(etl, where, QStringLiteral("fails: ") + QString::fromUtf8(sqlite3_errmsg(db.get())) + u'.');
    // stmt is null when the SQL holds only blanks or comments; SQLite's read-only flag rejects
    // writing statements that passed the keyword check, such as "WITH ... DELETE"; a non-blank
    // tail means a second statement.
    if (!stmt || !sqlite3_stmt_readonly(stmt.get()) || !QByteArray(tail).trimmed().isEmpty())
        etlFault(etl, where, QStringLiteral("is not a SELECT statement."));

    QHash<QString, int> columnOf;
    // Result column names map to their indexes; with duplicate names the last column wins because
    // insert replaces.
    for (int c = 0; c < sqlite3_column_count(stmt.get()); ++c)
        columnOf.insert(QString::fromUtf8(sqlite3_column_name(stmt.get(), c)), c);
    // Resolves a configured column name to its index, or faults naming the section and key that
    // referred to it.
    const auto column = [&](const QString& section, const QString& key, const QString& name) {
        const auto it = columnOf.constFind(name);
        if (it == columnOf.constEnd())
            etlFault(etl, QStringLiteral("[%1] %2").arg(section, key),
                     QStringLiteral("names the column \"%1\", which the query does not return.").arg(name));
        return it.value();
    };

    OlapCube cube;
    cube.name = etl.cubeName;
    std::vector<int> dimensionColumns;
    // One map per dimension from member text to the index it received on first appearance.
    std::vector<QHash<QString, quint32>> memberIndex(etl.dimensions.size());
    for (const auto& [name, col] : etl.dimensions) {
        dimensionColumns.push_back(column(QStringLiteral("Dimensions"), name, col));
        cube.dimensions.push_back({name, {}, {}});
    }
    std::vector<int> measureColumns;
    for (const EtlDefinition::Measure& m : etl.measures) {
        measureColumns.push_back(column(QStringLiteral("Measures"), m.name, m.column));
        cube.measures.push_back({m.name, m.aggregation, {}, {}});
    }

    int step;
    // Each result row is one fact; every dimension gets one memberOfFact entry and every measure
    // one value and one null flag, so all these vectors stay factCount long.
    while ((step = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        for (size_t d = 0; d < dimensionColumns.size(); ++d) {
            const QString member = MemberText(stmt.get(), dimensionColumns[d]);
            CubeDimension& dimension = cube.dimensions[d];
            auto it = memberIndex[d].constFind(member);
            if (it == memberIndex[d].constEnd()) {
                // A new member is appended with the current size as its index, so the values "x",
                // "y", "x" give members [x, y] and facts [0, 1, 0].
                it = memberIndex[d].insert(member, static_cast<quint32>(dimension.members.size()));
                dimension.members << member;
            }
            dimension.memberOfFact.push_back(it.value());
        }
        for (size_t m = 0; m < measureColumns.size(); ++m) {
            CubeMeasure& measure = cube.measures[m];
            switch (sqlite3_column_type(stmt.get(), measureColumns[m])) {
            case SQLITE_NULL:
                // NULL is stored as 0 with a null flag of 1, so aggregation can skip it while the
                // vectors stay aligned.
                measure.values.push_back(0);
                measure.nulls.push_back(1);
                break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                measure.values.push_back(sqlite3_column_double(stmt.get(), measureColumns[m]));
                measure.nulls.push_back(0);
                break;
            // Text and blob values stop the build; the row number is 1-based, hence factCount + 1.
            default:
                etlFault(etl, QStringLiteral("[Measures] %1").arg(measure.name),
                         QStringLiteral("column \"%1\" holds text in row %2, not a number.")
                             .arg(etl.measures[m].column)
                             .arg(cube.factCount + 1));
            }
        }
        ++cube.factCount;
    }
    // The loop ends on any result other than a row; only SQLITE_DONE means every row was read.
    if (step != SQLITE_DONE)
        etlFault(etl, where, QStringLiteral("fails: ") + QString::fromUtf8(sqlite3_errmsg(db.get())) + u'.');

    // Sorting happens after the scan, because indexes were assigned in order of appearance.
    for (CubeDimension& dimension : cube.dimensions)
        sortMembers(dimension);
    // The default layout uses the ETL file's rows and columns and every measure.
    cube.defaultLayout = {etl.rows, etl.columns, cube.measureNames()};
    return cube;
}

QString RunEtlFile(const QString& fileName)
{
    // If reading or building throws, nothing is written and the exception propagates.
    const EtlDefinition etl = ReadEtlFile(fileName);
    WriteCubeFile(BuildCube(etl), etl.cubeFile);
    return etl.cubeFile;
}

} // namespace vornal::olap
