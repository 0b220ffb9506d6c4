// Metafiles that are empty, cut short or whose records do not fit their sizes
// are refused with an error; playing never reads past the data or loops.
#include "EmfTestSupport.h"

#include "Exception.h"

#include <QRadialGradient>
#include <QtEndian>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace emftest;
using namespace emf;

// The size the page is recorded at and replayed onto.
const QSize kMalformedPageSize(120, 80);

// Returns the Exception's message, or "(played)" when replay succeeds. This lets a good metafile
// and a refused one be compared as text.
QString playError(const QByteArray& data)
{
    try {
        replay(data, kMalformedPageSize);
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("(played)");
}

// Writes v little-endian at the byte offset, as EMF stores its fields. The four bytes must lie
// inside data.
void putU32(QByteArray& data, qsizetype at, std::uint32_t v)
{
    qToLittleEndian(v, data.data() + at);
}

QByteArray page()
{
    // The drawing puts a rectangle, text, a bitmap and a radial gradient into the metafile, which
    // are the records kDamages looks up.
    return record(
        [](QPainter& p) {
            p.setBrush(Qt::yellow);
            p.drawRect(5, 5, 50, 30);
            p.drawText(QPointF(10, 60), QStringLiteral("Total"));
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            p.drawImage(QRect(70, 10, 20, 20), image);
            QRadialGradient gradient(QPointF(100, 60), 15);
            gradient.setColorAt(0, Qt::white);
            gradient.setColorAt(1, Qt::darkBlue);
            p.setBrush(gradient);
            p.drawEllipse(QPointF(100, 60), 12, 12);
        },
        kMalformedPageSize);
}

// Offset of the first record of a type after the header.
qsizetype findRecord(const QByteArray& data, std::uint32_t type)
{
    // The header's size at offset 4 is where the first record starts. Every record holds its type
    // at +0 and its size at +4, and the walk steps by that size. It returns -1 if the type never
    // appears.
    qsizetype pos = qFromLittleEndian<std::uint32_t>(data.constData() + 4);
    while (pos + 8 <= data.size()) {
        if (qFromLittleEndian<std::uint32_t>(data.constData() + pos) == type)
            return pos;
        pos += qFromLittleEndian<std::uint32_t>(data.constData() + pos + 4);
    }
    return -1;
}

TEST(EmfReplayMalformed, NothingLoaded)
{
    QImage image = whiteImage(kMalformedPageSize);
    QPainter painter(&image);
    TEMFParser parser(painter);
    try {
        // Play on a parser that was never given data must refuse.
        parser.Play();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Metafile not loaded"));
    }
    // Empty data through replay gives the same message.
    EXPECT_EQ(playError(QByteArray()), QStringLiteral("Metafile not loaded"));
}

struct Damage {
    const char* name;
    std::function<void(QByteArray&)> apply;
};

// Lets gtest print a parameter by its name instead of its bytes.
void PrintTo(const Damage& d, std::ostream* os)
{
    *os << d.name;
}

// Each damage runs on a freshly recorded page and finds its record before changing it. Record
// sizes are rewritten at +4, and the header's signature sits at offset 40.
const Damage kDamages[] = {
    {"CutInsideARecord", [](QByteArray& d) { d.chop(30); }},
    {"EndRecordMissing", [](QByteArray& d) { d.chop(20); }},
    {"ZeroRecordSize", [](QByteArray& d) { putU32(d, findRecord(d, EMR_RECTANGLE) + 4, 0); }},
    {"RecordSizeBelowEight", [](QByteArray& d) { putU32(d, findRecord(d, EMR_RECTANGLE) + 4, 4); }},
    {"RecordSizeNotAMultipleOfFour", [](QByteArray& d) { putU32(d, findRecord(d, EMR_RECTANGLE) + 4, 26); }},
    {"RecordSizeBeyondTheData", [](QByteArray& d) { putU32(d, findRecord(d, EMR_RECTANGLE) + 4, 0x7FFFFFF0); }},
    {"HeaderOfAnotherType", [](QByteArray& d) { putU32(d, 0, EMR_RECTANGLE); }},
    {"HeaderWithoutSignature", [](QByteArray& d) { putU32(d, 40, 0x12345678); }},
    {"HeaderTooShort", [](QByteArray& d) { d = d.left(8) + QByteArray(28, '\0'); putU32(d, 4, 36); }},
    {"RectangleRecordTooShort",
     [](QByteArray& d) {
         const qsizetype at = findRecord(d, EMR_RECTANGLE);
         d.remove(at + 8, 16);
         putU32(d, at + 4, 8);
     }},
    {"TextStringOutsideTheRecord", [](QByteArray& d) { putU32(d, findRecord(d, EMR_EXTTEXTOUTW) + 48, 0xFFFFFF00); }},
    {"TextCountOutsideTheRecord", [](QByteArray& d) { putU32(d, findRecord(d, EMR_EXTTEXTOUTW) + 44, 0x40000000); }},
    {"SpacingOutsideTheRecord", [](QByteArray& d) { putU32(d, findRecord(d, EMR_EXTTEXTOUTW) + 72, 0xFFFFFFF0); }},
    {"BitmapBitsTooShort", [](QByteArray& d) { putU32(d, findRecord(d, EMR_STRETCHDIBITS) + 60, 8); }},
    {"BitmapHeaderOutsideTheRecord", [](QByteArray& d) { putU32(d, findRecord(d, EMR_STRETCHDIBITS) + 48, 0x80000000); }},
    {"BitmapTallerThanItsBits", [](QByteArray& d) { putU32(d, findRecord(d, EMR_STRETCHDIBITS) + 80 + 8, 0x10000); }},
    // A gradient fill's comment: its kind, transform, stop and element counts.
    {"GradientOfAnUnknownKind", [](QByteArray& d) { putU32(d, findRecord(d, EMR_GDICOMMENT) + 20, 7); }},
    {"GradientTransformNotANumber", [](QByteArray& d) { putU32(d, findRecord(d, EMR_GDICOMMENT) + 32, 0x7FC00000); }},
    {"GradientTransformFlat", [](QByteArray& d) { putU32(d, findRecord(d, EMR_GDICOMMENT) + 32, 0); }},
    {"GradientStopsOutsideTheRecord", [](QByteArray& d) { putU32(d, findRecord(d, EMR_GDICOMMENT) + 80, 0x40000000); }},
    {"GradientPathOutsideTheRecord",
     [](QByteArray& d) { putU32(d, findRecord(d, EMR_GDICOMMENT) + 84 + 2 * 8, 0x40000000); }},
    {"GradientCurveWithoutItsPoints",
     [](QByteArray& d) { putU32(d, findRecord(d, EMR_GDICOMMENT) + 84 + 2 * 8 + 4 + 12, 4); }},
};

class EmfReplayDamaged : public ::testing::TestWithParam<Damage> {};

// The undamaged page must play first, so the refusal comes from the damage alone.
TEST_P(EmfReplayDamaged, RefusedAsInvalidRecord)
{
    QByteArray data = page();
    ASSERT_EQ(playError(data), QStringLiteral("(played)"));
    GetParam().apply(data);
    EXPECT_EQ(playError(data), QStringLiteral("Invalid metafile record"));
}

// Names each instantiated test after its damage.
INSTANTIATE_TEST_SUITE_P(Damages, EmfReplayDamaged, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmfReplayMalformed, EveryShorterPrefixIsRefused)
{
    const QByteArray data = page();
    // Every cut from 1 byte to one byte short, including cuts inside the header, must be refused
    // rather than played.
    for (qsizetype length = 1; length < data.size(); ++length)
        ASSERT_EQ(playError(data.left(length)), QStringLiteral("Invalid metafile record")) << length;
}

TEST(EmfReplayMalformed, PolygonCountBeyondTheRecord)
{
    // Four bounds, then a point count far beyond the single point the record holds.
    const QByteArray polygon = rec(EMR_POLYGON).i32(0).i32(0).i32(0).i32(0).u32(0x20000000).i32(1).i32(1).finish();
    EXPECT_EQ(playError(metafile({polygon})), QStringLiteral("Invalid metafile record"));
}

} // namespace
} // namespace vornal
