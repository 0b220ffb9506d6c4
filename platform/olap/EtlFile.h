#pragma once
// The ETL file (".volap") that tells the OLAP tool how to build a cube: an
// ini file with these sections (relative paths are taken from its folder):
//
//   [Cube]        Name, File (the cube file written), Rows and Columns (the
//                 default layout: dimension names separated by commas)
//   [Source]      Database (a SQLite database file, opened read-only) and
//                 SQL (one SELECT statement)
//   [Dimensions]  one key per dimension: name=result column; the members are
//                 the column's values as text
//   [Measures]    one key per measure: name=result column,aggregation with
//                 the aggregation Sum, Count, Min, Max or Average
//
// The file is 8-bit text in the programs' code page, as their ini files.
// Every fault gives an exception whose one-line message starts with the ETL
// file's name and names the faulty key.
#include "Cube.h"

#include <utility>
#include <vector>

namespace vornal::olap {

struct EtlDefinition {
    QString fileName;  // the ETL file itself
    QString cubeName;
    QString cubeFile;  // absolute
    QString database;  // absolute
    QString sql;
    std::vector<std::pair<QString, QString>> dimensions;  // name, column
    struct Measure {
        QString name;
        QString column;
        Aggregation aggregation;
    };
    std::vector<Measure> measures;
    QStringList rows;
    QStringList columns;
};

EtlDefinition ReadEtlFile(const QString& fileName);
// Runs the definition's query and builds the cube from its rows.
OlapCube BuildCube(const EtlDefinition& etl);
// ReadEtlFile, BuildCube and WriteCubeFile; returns the cube file's name.
QString RunEtlFile(const QString& fileName);

} // namespace vornal::olap
