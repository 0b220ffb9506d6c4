/*
 * Maps Aggregation values to their display names and back, and finds a cube's dimensions and
 * measures by name. Both aggregation lookups use the enum's numeric value as an index into one
 * fixed array of names, so the array order and the enum numbering must stay in step.
 */
#include "Cube.h"

#include <array>

namespace vornal::olap {

namespace {

// Index i holds the name of the Aggregation whose value is i, from Sum = 0 to Average = 4.
const std::array<QString, 5>& aggregationNames()
{
    static const std::array<QString, 5> names{QStringLiteral("Sum"), QStringLiteral("Count"), QStringLiteral("Min"),
                                              QStringLiteral("Max"), QStringLiteral("Average")};
    return names;
}

} // namespace

QString AggregationName(Aggregation aggregation)
{
    // at() throws std::out_of_range for a value outside 0..4 rather than reading past the array.
    return aggregationNames().at(static_cast<size_t>(aggregation));
}

std::optional<Aggregation> AggregationFromName(const QString& name)
{
    const auto& names = aggregationNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return static_cast<Aggregation>(i);
    return std::nullopt;
}

int OlapCube::dimensionIndex(const QString& dimension) const
{
    // Exact, case-sensitive linear search; with duplicate names the first index wins.
    for (size_t i = 0; i < dimensions.size(); ++i)
        if (dimensions[i].name == dimension)
            return static_cast<int>(i);
    return -1;
}

int OlapCube::measureIndex(const QString& measure) const
{
    for (size_t i = 0; i < measures.size(); ++i)
        if (measures[i].name == measure)
            return static_cast<int>(i);
    return -1;
}

QStringList OlapCube::measureNames() const
{
    QStringList names;
    for (const CubeMeasure& m : measures)
        names << m.name;
    return names;
}

} // namespace vornal::olap
