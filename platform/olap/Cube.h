#pragma once
// An OLAP cube in memory, held as columns over its facts: each dimension keeps
// its member texts once (sorted) and one member index per fact, each measure
// one number per fact with its nulls kept.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vornal::olap {

enum class Aggregation : quint8 { Sum = 0, Count = 1, Min = 2, Max = 3, Average = 4 };

QString AggregationName(Aggregation aggregation);
// Case-insensitive; nothing for an unknown name.
std::optional<Aggregation> AggregationFromName(const QString& name);

struct CubeDimension {
    QString name;
    QStringList members;                // unique texts, in display order
    std::vector<quint32> memberOfFact;  // index into members, one per fact
};

struct CubeMeasure {
    QString name;
    Aggregation aggregation = Aggregation::Sum;
    std::vector<double> values;  // one per fact
    std::vector<quint8> nulls;   // 1 where the fact's value is null
};

// The view a cube opens with: dimensions on rows and on columns (outermost
// first) and the measures shown.
struct CubeLayout {
    QStringList rows;
    QStringList columns;
    QStringList measures;
};

struct OlapCube {
    QString name;
    quint64 factCount = 0;
    std::vector<CubeDimension> dimensions;
    std::vector<CubeMeasure> measures;
    CubeLayout defaultLayout;

    int dimensionIndex(const QString& dimension) const;  // -1 when none
    int measureIndex(const QString& measure) const;      // -1 when none
    QStringList measureNames() const;
};

} // namespace vornal::olap
