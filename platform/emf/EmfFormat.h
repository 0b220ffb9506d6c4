/*
 * Names the numeric values of enhanced-metafile records and GDI state that the reader and writer
 * compare against or emit. The enumerators are grouped by the record field they appear in. Several
 * groups hold bit flags or masks that are combined with bitwise operations rather than compared
 * whole.
 */
#pragma once
// Numbers of the enhanced-metafile binary format: record types, object and
// state values. All fields are little-endian; every record starts with its
// type and its size in bytes (a multiple of 4).
#include <cstdint>

namespace vornal::emf {

// These are the values of the type field at the start of each record. Numbers missing from the
// list, such as 16 or 23, have no name here.
enum RecordType : std::uint32_t {
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETSTRETCHBLTMODE = 21,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_MOVETOEX = 27,
    EMR_SETMETARGN = 28,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ANGLEARC = 41,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_SELECTPALETTE = 48,
    EMR_EXTFLOODFILL = 53,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_POLYDRAW = 56,
    EMR_SETARCDIRECTION = 57,
    EMR_SETMITERLIMIT = 58,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    EMR_GDICOMMENT = 70,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_POLYDRAW16 = 92,
    EMR_EXTCREATEPEN = 95,
    EMR_SMALLTEXTOUT = 108,
    EMR_SETLAYOUT = 115,
    EMR_SETTEXTJUSTIFICATION = 120,
};

constexpr std::uint32_t kHeaderSignature = 0x464D4520; // " EMF"
constexpr std::uint32_t kHeaderVersion = 0x00010000;
constexpr int kHeaderMinimumSize = 88;

// Stock objects are selected by number with the high bit set.
constexpr std::uint32_t kStockObjectFlag = 0x80000000u;
// Combined with kStockObjectFlag: selecting BLACK_PEN writes 0x80000007, and an object index
// without the flag is not a stock object.
enum StockObject : std::uint32_t {
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH = 1,
    GRAY_BRUSH = 2,
    DKGRAY_BRUSH = 3,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
};

// PS_STYLE_MASK keeps the low four bits of a pen's style field, which hold one of these line
// styles; the mask drops the higher bits.
enum PenStyle : std::uint32_t {
    PS_SOLID = 0,
    PS_DASH = 1,
    PS_DOT = 2,
    PS_DASHDOT = 3,
    PS_DASHDOTDOT = 4,
    PS_NULL = 5,
    PS_INSIDEFRAME = 6,
    PS_USERSTYLE = 7,
    PS_ALTERNATE = 8,
    PS_STYLE_MASK = 0x0F,
};

enum BrushStyle : std::uint32_t { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2 };

enum HatchStyle : std::uint32_t {
    HS_HORIZONTAL = 0,
    HS_VERTICAL = 1,
    HS_FDIAGONAL = 2,
    HS_BDIAGONAL = 3,
    HS_CROSS = 4,
    HS_DIAGCROSS = 5,
};

enum BackgroundMode : std::uint32_t { TRANSPARENT = 1, OPAQUE = 2 };
enum PolyFillMode : std::uint32_t { ALTERNATE = 1, WINDING = 2 };
enum ArcDirection : std::uint32_t { AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2 };
enum StretchMode : std::uint32_t { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };

enum MapMode : std::uint32_t {
    MM_TEXT = 1,
    MM_LOMETRIC = 2,
    MM_HIMETRIC = 3,
    MM_LOENGLISH = 4,
    MM_HIENGLISH = 5,
    MM_TWIPS = 6,
    MM_ISOTROPIC = 7,
    MM_ANISOTROPIC = 8,
};

// Each part is read by masking. align & TA_HORIZONTAL_MASK gives 0 (left), TA_RIGHT or TA_CENTER,
// because TA_CENTER sets both of the mask's bits. align & TA_VERTICAL_MASK likewise gives 0 (top),
// TA_BOTTOM or TA_BASELINE. TA_UPDATECP is a separate bit.
enum TextAlign : std::uint32_t {
    TA_UPDATECP = 1,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_HORIZONTAL_MASK = 6,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
    TA_VERTICAL_MASK = 24,
};

// Bit flags that are tested independently in a text record's options field.
enum TextOutOption : std::uint32_t { ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4, ETO_PDY = 0x2000 };

enum RegionMode : std::uint32_t { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

enum FloodFillMode : std::uint32_t { FLOODFILLBORDER = 0, FLOODFILLSURFACE = 1 };

// With DIB_PAL_COLORS, the colour table holds palette indices rather than colours; DecodeDib
// returns nothing when told its table is of that kind.
enum DibUsage : std::uint32_t { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1 };
// DecodeDib draws BI_RGB and BI_BITFIELDS from the raw bits, hands BI_JPEG and BI_PNG bits to
// image decoders, and returns nothing for the two run-length kinds.
enum DibCompression : std::uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_JPEG = 4, BI_PNG = 5 };

enum RasterOperation : std::uint32_t {
    BLACKNESS = 0x00000042,
    NOTSRCCOPY = 0x00330008,
    DSTINVERT = 0x00550009,
    PATINVERT = 0x005A0049,
    SRCINVERT = 0x00660046,
    SRCAND = 0x008800C6,
    SRCCOPY = 0x00CC0020,
    SRCPAINT = 0x00EE0086,
    PATCOPY = 0x00F00021,
    WHITENESS = 0x00FF0062,
};

// Sizes of fixed record parts (bytes, from the record start).
constexpr int kLogFontSize = 92;        // LOGFONTW
constexpr int kLogFontPanoseSize = 320; // LOGFONTW with full name, style and panose
// Face names are fixed arrays of this many UTF-16 units.
constexpr int kFaceNameChars = 32;
// DecodeDib treats this as the smallest long header. A header of exactly this size with
// BI_BITFIELDS means the three masks follow the header rather than lying inside it.
constexpr int kBitmapInfoHeaderSize = 40;

} // namespace vornal::emf
