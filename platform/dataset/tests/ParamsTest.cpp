/*
 * Checks the SQL parameter scanner and the parameter list. FindSqlParams reports each :name
 * reference and its span, skipping text inside quotes, quoted names and comments, as well as "::"
 * casts and a colon followed by a blank. TParams::ParseSQL turns each reference into "?" and can
 * create one parameter for each name, matching names without regard to case. Both lookup calls
 * ignore case. A value can set the type of an untyped parameter, but not of a typed one.
 */
#include "Params.h"
#include "DataSetError.h"
#include <gtest/gtest.h>

namespace vornal {
namespace {

// Keeps only the names, in order of appearance, with repeats, so "Year" used twice is listed
// twice.
QStringList Names(const QString& sql)
{
    QStringList names;
    for (const TSqlParamRef& ref : FindSqlParams(sql))
        names << ref.name;
    return names;
}

TEST(SqlParams, FindsReferencesOutsideQuotesAndComments)
{
    struct Case {
        const char* sql;
        QStringList names;
    } cases[] = {
        {"SELECT * FROM t WHERE a = :a AND b = :B2", {"a", "B2"}},
        {"WHERE s = ':x' AND d = :d", {"d"}},
        {"WHERE s = 'it''s :x' AND y = :y", {"y"}},
        {"SELECT \"odd:name\", `b:c`, [e:f] FROM t WHERE g = :g", {"g"}},
        {"SELECT x::int FROM t", {}},
        {"-- :hidden\nWHERE c = :c", {"c"}},
        {"/* :hidden */ WHERE e = :e", {"e"}},
        {"WHERE t = '10:30' AND u = :\"my name\"", {"my name"}},
        {"WHERE Year = :Year OR Year = :Year + 1", {"Year", "Year"}},
        {"WHERE a = : b", {}},
    };
    // Each failure is labelled with its SQL text.
    for (const Case& c : cases)
        EXPECT_EQ(Names(c.sql), c.names) << c.sql;
}

TEST(SqlParams, ReferencePositionsCoverTheColon)
{
    const QString sql = "a = :first and b = :\"x y\"";
    const auto refs = FindSqlParams(sql);
    ASSERT_EQ(refs.size(), size_t(2));
    // The span includes the colon and, for a quoted name, its quotes, so mid() gives back the
    // whole reference.
    EXPECT_EQ(sql.mid(refs[0].position, refs[0].length), ":first");
    EXPECT_EQ(sql.mid(refs[1].position, refs[1].length), ":\"x y\"");
}

TEST(Params, ParseSqlCreatesOneParameterPerName)
{
    TParams params;
    params.Add("a").SetAsInteger(5);
    // With true, missing names become parameters: ":A" matches the existing "a", so only "b" is
    // added. With false, ":c" is rewritten but no parameter is created.
    EXPECT_EQ(params.ParseSQL("x = :a or y = :b or z = :A", true), "x = ? or y = ? or z = ?");
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params[0].AsInteger(), 5) << "an existing parameter keeps its value";
    EXPECT_EQ(params[1].Name(), "b");
    EXPECT_TRUE(params[1].IsNull());
    EXPECT_EQ(params.ParseSQL(":c", false), "?");
    EXPECT_EQ(params.Count(), 2);
}

TEST(Params, ByNameIgnoringCase)
{
    TParams params;
    params.Add("Year");
    // ParamByName returns a reference to the object FindParam points at; on a miss, FindParam
    // gives nullptr and ParamByName throws.
    EXPECT_EQ(&params.ParamByName("YEAR"), params.FindParam("year"));
    EXPECT_EQ(params.FindParam("Month"), nullptr);
    try {
        params.ParamByName("Month");
        FAIL() << "found a missing parameter";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "Parameter 'Month' not found");
    }
}

TEST(Params, ValueSetsTheTypeOfAnUntypedParameter)
{
    TParam untyped("p");
    // An untyped parameter takes ftFloat from 2.5. A typed one keeps ftInteger for a text Variant,
    // but SetAsString changes it to ftString. After Clear it is null and reads as 0.
    untyped.SetValue(Variant(2.5));
    EXPECT_EQ(untyped.DataType(), ftFloat);
    TParam typed("q", ftInteger);
    typed.SetValue(Variant("7"));
    EXPECT_EQ(typed.DataType(), ftInteger);
    typed.SetAsString("x");
    EXPECT_EQ(typed.DataType(), ftString);
    typed.Clear();
    EXPECT_TRUE(typed.IsNull());
    EXPECT_EQ(typed.AsInteger(), 0);
}

} // namespace
} // namespace vornal
