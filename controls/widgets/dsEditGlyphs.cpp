/*
 * Maps a button glyph value to a pixmap built from one of three in-memory XPM images, or to a null
 * pixmap for any other value.
 */
#include "dsEditGlyphs.h"

#include "dsEdit.h"

namespace vornal {

namespace {

// Each array is in XPM form: a header giving width, height, colour count and characters per pixel,
// one line per colour, then one string per pixel row. The header's size must match the row count
// and row length.
const char* const lookupGlyph[] = {
    "12 12 2 1", ". c None", "# c #000000",
    "..####......",
    ".#....#.....",
    "#......#....",
    "#......#....",
    "#......#....",
    "#......#....",
    ".#....#.....",
    "..#####.....",
    "......###...",
    ".......###..",
    "........###.",
    ".........##.",
};

const char* const calendarGlyph[] = {
    "14 14 3 1", ". c None", "# c #000000", "r c #C00000",
    "..............",
    "rrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrr",
    "#............#",
    "#.##.##.##.#.#",
    "#............#",
    "#.##.##.##.#.#",
    "#............#",
    "#.##.##.##.#.#",
    "#............#",
    "#.##.##.##...#",
    "#............#",
    "##############",
    "..............",
};

const char* const dropDownGlyph[] = {
    "12 12 2 1", ". c None", "# c #000000",
    "............",
    "............",
    "............",
    "............",
    "..#######...",
    "...#####....",
    "....###.....",
    ".....#......",
    "............",
    "............",
    "............",
    "............",
};

} // namespace

QPixmap EditButtonGlyph(TButtonGlyph Glyph)
{
    switch (Glyph) {
    case bgLookup: return QPixmap(lookupGlyph);
    case bgCalendar: return QPixmap(calendarGlyph);
    case bgDropDown: return QPixmap(dropDownGlyph);
    // Any other value yields a null QPixmap, which callers can test with isNull().
    default: return QPixmap();
    }
}

} // namespace vornal
