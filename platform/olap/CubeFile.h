#pragma once
// Reading and writing cube files; the format is described in CubeFormat.md.
#include "Cube.h"

#include <QByteArray>

namespace vornal::olap {

// The cube's bytes; throws vornal::Exception("Cube file <name> is damaged.")
// on any fault (name: the file name given).
OlapCube ParseCube(const QByteArray& bytes, const QString& fileName);
QByteArray SerializeCube(const OlapCube& cube);

// Reads a whole cube file. Throws when it cannot be read or is damaged.
OlapCube ReadCubeFile(const QString& fileName);
// Writes the cube whole or not at all: a failed write leaves the old file.
void WriteCubeFile(const OlapCube& cube, const QString& fileName);

} // namespace vornal::olap
