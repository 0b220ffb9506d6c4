// The cube reader and the saved-view reader on arbitrary bytes: the first
// byte chooses the reader. Whatever they accept must compute a pivot and,
// for a view, write and read back the same.
#include "CubeFile.h"
#include "CubeViewText.h"
#include "Exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vornal::olap;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    try {
        if (data[0] & 1) {
            const SavedView view = ReadViewLines(QString::fromUtf8(bytes).split(u'\n'));
            const SavedView back = ReadViewLines(WriteViewLines(view));
            if (back.cube != view.cube || !(back.layout == view.layout))
                std::abort();
        } else {
            const OlapCube cube = ParseCube(bytes, QStringLiteral("fuzz.cube"));
            if (cube.factCount > 100000)
                return 0;
            PivotLayout layout;
            layout.rows = cube.defaultLayout.rows;
            layout.columns = cube.defaultLayout.columns;
            layout.measures = cube.defaultLayout.measures;
            ComputePivot(cube, FitLayout(layout, cube));
        }
    } catch (const vornal::Exception&) {
    }
    return 0;
}
