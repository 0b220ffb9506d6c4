/*
 * Tests TConnectionFake::ImportDataSet, which copies rows from a source data set into a target.
 * Source fields are matched by position to a comma-separated list of target field names, and an
 * optional key field decides by mode what happens to rows whose key the target already holds.
 * table builds open (id, name) in-memory tables, and contents reads a target back as sorted pairs,
 * so checks ignore row order. The tests cover the modes, a failing record with its error hook and
 * progress reports, the start at the current record, an empty field name and an unknown key.
 */
#include "FakeConnection.h"

#include "MemDataSet.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vornal;
using namespace vornal::test;

namespace {

// An open table of (id, name) rows; a null name stands for a null cell.
std::unique_ptr<TMemDataSet> table(const QString& idName, const QString& nameName,
                                   const std::vector<std::pair<int, const char*>>& rows)
{
    auto t = std::make_unique<TMemDataSet>();
    t->FieldDefs().Add(idName, ftInteger);
    t->FieldDefs().Add(nameName, ftString, 20);
    t->Open();
    for (const auto& [id, name] : rows)
        t->AppendRecord({Variant(id), name ? Variant(QString::fromUtf8(name)) : Variant::null()});
    // Leaves the cursor on the first row, because an import starts at the source's current record.
    t->First();
    return t;
}

using ImportedRows = std::vector<std::pair<int, QString>>;

// The (id, name) rows in order, a null name as "<null>".
ImportedRows contents(TDataSet& t)
{
    ImportedRows rows;
    for (t.First(); !t.Eof(); t.Next()) {
        const TField* name = t.Fields()[1];
        rows.emplace_back(t.Fields()[0]->AsInteger(), name->IsNull() ? QStringLiteral("<null>") : name->AsString());
    }
    // Sorting makes duplicate keys and insertion order irrelevant. '<' sorts before lower-case
    // letters, so "<null>" comes before "new two".
    std::sort(rows.begin(), rows.end());
    return rows;
}

struct ImportCase {
    const char* mode;
    int processed;
    ImportedRows target;
};

} // namespace

TEST(ConnectionImport, ModesDecideWhatHappensToExistingKeys)
{
    // The source rows are 2, 3 and 2 with a null name; the target holds 1 and 2. The empty and
    // lower-case modes insert all three. SKIP counts only the new key 3. OVERWRITE processes all
    // three, and the null name leaves "new two" in place.
    const ImportCase cases[] = {
        {"", 3, {{1, "old one"}, {2, "<null>"}, {2, "new two"}, {2, "old two"}, {3, "new three"}}},
        // Compared exactly: any other text inserts.
        {"skip", 3, {{1, "old one"}, {2, "<null>"}, {2, "new two"}, {2, "old two"}, {3, "new three"}}},
        {"SKIP", 1, {{1, "old one"}, {2, "old two"}, {3, "new three"}}},
        {"OVERWRITE", 3, {{1, "old one"}, {2, "new two"}, {3, "new three"}}},
        // Only keys the target has are deleted and counted; the second 2 is gone by then.
        {"DELETE", 1, {{1, "old one"}}},
    };
    for (const ImportCase& c : cases) {
        TConnectionFake connection;
        // The source's null name is not copied, so an overwritten row keeps its own.
        auto source = table(QStringLiteral("sid"), QStringLiteral("sname"), {{2, "new two"}, {3, "new three"}, {2, nullptr}});
        auto target = table(QStringLiteral("ID"), QStringLiteral("NAME"), {{1, "old one"}, {2, "old two"}});
        // " ID " with spaces still matches the ID field, as does "ID, NAME" with a space after the
        // comma.
        const int processed = connection.ImportDataSet(*source, *target, QStringLiteral("ID, NAME"), QStringLiteral(" ID "),
                                                       QString::fromUtf8(c.mode));
        EXPECT_EQ(processed, c.processed) << c.mode;
        EXPECT_EQ(contents(*target), c.target) << c.mode;
    }
}

TEST(ConnectionImport, FailingRecordIsCountedReportedAndPassedOver)
{
    TConnectionFake connection;
    QStringList errors;
    connection.OnImportError = [&](const QString& message) { errors << message; };
    std::vector<int> progress;
    // ImportProgress is a global hook, set back to null right after the import.
    ImportProgress = [&](int percent) { progress.push_back(percent); };

    auto source = std::make_unique<TMemDataSet>();
    source->FieldDefs().Add(QStringLiteral("sid"), ftString, 10);
    source->FieldDefs().Add(QStringLiteral("sname"), ftString, 20);
    source->Open();
    source->AppendRecord({Variant(QStringLiteral("1")), Variant(QStringLiteral("one"))});
    // "x" cannot become the integer ID, so this record fails. It is still counted among the 3
    // processed and reported once.
    source->AppendRecord({Variant(QStringLiteral("x")), Variant(QStringLiteral("bad id"))});
    source->AppendRecord({Variant(QStringLiteral("3")), Variant(QStringLiteral("three"))});
    source->First();
    auto target = table(QStringLiteral("ID"), QStringLiteral("NAME"), {});

    EXPECT_EQ(connection.ImportDataSet(*source, *target, QStringLiteral("ID,NAME"), QString(), QString()), 3);
    ImportProgress = nullptr;
    EXPECT_EQ(errors.size(), 1);
    // After the failure, the target is back in browse state.
    EXPECT_EQ(target->State(), dsBrowse);
    EXPECT_EQ(contents(*target), (ImportedRows{{1, "one"}, {3, "three"}}));
    // One report per source record: 1/3, 2/3 and 3/3, rounded to 33, 67 and 100.
    EXPECT_EQ(progress, (std::vector<int>{33, 67, 100}));
}

TEST(ConnectionImport, StartsAtTheSourcesCurrentRecordAndSkipsUnnamedPositions)
{
    TConnectionFake connection;
    auto source = table(QStringLiteral("sid"), QStringLiteral("sname"), {{1, "a"}, {2, "b"}, {3, "c"}});
    // The cursor is on the second row, so only rows 2 and 3 are imported.
    source->Next();
    auto target = table(QStringLiteral("ID"), QStringLiteral("NAME"), {});
    // The empty second name sends the source's name column nowhere, so NAME stays null.
    EXPECT_EQ(connection.ImportDataSet(*source, *target, QStringLiteral("ID,"), QString(), QString()), 2);
    EXPECT_EQ(contents(*target), (ImportedRows{{2, "<null>"}, {3, "<null>"}}));

    const QString unknownKey = [&] {
        try {
            connection.ImportDataSet(*source, *target, QStringLiteral("ID,NAME"), QStringLiteral("CODE"),
                                     QStringLiteral("SKIP"));
        } catch (const Exception& e) {
            return e.message();
        }
        return QString();
    }();
    // The key must be one of the imported target fields.
    EXPECT_EQ(unknownKey, QStringLiteral("Key field CODE is not imported."));
}
