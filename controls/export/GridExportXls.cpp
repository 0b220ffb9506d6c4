// An Excel workbook (BIFF8 records in a compound file) with one sheet: text
// cells through the shared string table, numbers as numbers, dates and times
// as serial numbers with a date or time format.
#include "CompoundFile.h"
#include "Exception.h"
#include "GridExport.h"
#include "GridExportStream.h"

#include <QHash>
#include <QIODevice>
#include <QtEndian>
#include <cstring>

namespace vornal {

namespace {

constexpr int kMaxRecordData = 8224;
constexpr int kMaxXlsRows = 65536; // the title row included
constexpr int kMaxXlsColumns = 256;
constexpr int kMaxXlsText = 32767;

enum : quint16 {
    rtEof = 0x000A, rtCodePage = 0x0042, rtWindow1 = 0x003D, rtFont = 0x0031, rtXf = 0x00E0,
    rtStyle = 0x0293, rtBoundSheet = 0x0085, rtSst = 0x00FC, rtContinue = 0x003C, rtBof = 0x0809,
    rtDimensions = 0x0200, rtColInfo = 0x007D, rtLabelSst = 0x00FD, rtNumber = 0x0203, rtWindow2 = 0x023E,
    rtBlank = 0x0201
};

// Cell formats: the default, the built-in date, time and date-time number
// formats, and bold for the titles.
enum : quint16 { xfGeneral = 15, xfDate, xfTime, xfDateTime, xfTitle };
enum : quint16 { fmtDate = 14, fmtTime = 21, fmtDateTime = 22 };
constexpr quint16 kBoldFont = 5; // font index 4 does not exist

class TBiffBody {
public:
    TBiffBody& u8(quint8 v)
    {
        data_.append(char(v));
        return *this;
    }
    TBiffBody& u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        data_.append(b, 2);
        return *this;
    }
    TBiffBody& u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data_.append(b, 4);
        return *this;
    }
    TBiffBody& f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        char b[8];
        qToLittleEndian(bits, b);
        data_.append(b, 8);
        return *this;
    }
    // Characters one byte each when all fit, else UTF-16; the flag byte first.
    TBiffBody& chars(QStringView text, bool wide)
    {
        u8(wide ? 1 : 0);
        for (QChar ch : text)
            wide ? u16(ch.unicode()) : u8(quint8(ch.unicode()));
        return *this;
    }
    const QByteArray& data() const { return data_; }
    int size() const { return int(data_.size()); }
    void clear() { data_.clear(); }

private:
    QByteArray data_;
};

bool needsWide(QStringView text)
{
    for (QChar ch : text)
        if (ch.unicode() > 0xFF)
            return true;
    return false;
}

class TBiffStream {
public:
    void Record(quint16 type, const TBiffBody& body)
    {
        TBiffBody head;
        head.u16(type).u16(quint16(body.size()));
        stream_ += head.data();
        stream_ += body.data();
    }
    int Size() const { return int(stream_.size()); }
    QByteArray& Bytes() { return stream_; }

private:
    QByteArray stream_;
};

// The shared string table: every distinct text once.
class TSharedStrings {
public:
    quint32 Index(const QString& text)
    {
        ++references_;
        const QString cut = text.left(kMaxXlsText);
        auto it = index_.constFind(cut);
        if (it != index_.constEnd())
            return *it;
        const quint32 index = quint32(texts_.size());
        texts_.push_back(cut);
        index_.insert(cut, index);
        return index;
    }

    // SST and as many CONTINUE records as the texts need; a text's header is
    // never split, its characters continue after a new flag byte.
    void Write(TBiffStream& out) const
    {
        TBiffBody body;
        quint16 type = rtSst;
        body.u32(references_).u32(quint32(texts_.size()));
        const auto next = [&] {
            out.Record(type, body);
            body.clear();
            type = rtContinue;
        };
        for (const QString& text : texts_) {
            const bool wide = needsWide(text);
            const int charSize = wide ? 2 : 1;
            if (body.size() + 3 + charSize > kMaxRecordData)
                next();
            body.u16(quint16(text.size()));
            qsizetype done = 0;
            qsizetype fit = std::min<qsizetype>(text.size(), (kMaxRecordData - body.size() - 1) / charSize);
            body.chars(QStringView(text).mid(0, fit), wide);
            done = fit;
            while (done < text.size()) {
                next();
                fit = std::min<qsizetype>(text.size() - done, (kMaxRecordData - 1) / charSize);
                body.chars(QStringView(text).mid(done, fit), wide);
                done += fit;
            }
        }
        out.Record(type, body);
    }

private:
    std::vector<QString> texts_;
    QHash<QString, quint32> index_;
    quint32 references_ = 0;
};

TBiffBody bof(quint16 kind)
{
    TBiffBody b;
    b.u16(0x0600).u16(kind).u16(0x0DBB).u16(0x07CC).u32(0x00000041).u32(0x00000006);
    return b;
}

TBiffBody font(bool bold)
{
    TBiffBody b;
    const QString name = QStringLiteral("Arial");
    b.u16(200).u16(0).u16(0x7FFF).u16(bold ? 700 : 400).u16(0).u8(0).u8(0).u8(0).u8(0);
    b.u8(quint8(name.size())).chars(name, false);
    return b;
}

// An XF record: style formats refer to no parent; cell formats to style 0.
TBiffBody xf(bool style, quint16 fontIndex, quint16 format, quint8 usedAttributes)
{
    TBiffBody b;
    b.u16(fontIndex).u16(format).u16(style ? 0xFFF5 : 0x0001).u8(0x20).u8(0).u8(0).u8(usedAttributes);
    b.u32(0).u32(0).u16(0x20C0);
    return b;
}

void writeGlobals(TBiffStream& out)
{
    out.Record(rtBof, bof(0x0005));
    out.Record(rtCodePage, TBiffBody().u16(1200));
    out.Record(rtWindow1, TBiffBody().u16(0).u16(0).u16(0x3000).u16(0x2000).u16(0x0038).u16(0).u16(0).u16(1).u16(600));
    for (int i = 0; i < 4; ++i)
        out.Record(rtFont, font(false));
    out.Record(rtFont, font(true));
    for (int i = 0; i < 15; ++i)
        out.Record(rtXf, xf(true, 0, 0, 0xF4));
    out.Record(rtXf, xf(false, 0, 0, 0x00));
    out.Record(rtXf, xf(false, 0, fmtDate, 0x04));
    out.Record(rtXf, xf(false, 0, fmtTime, 0x04));
    out.Record(rtXf, xf(false, 0, fmtDateTime, 0x04));
    out.Record(rtXf, xf(false, kBoldFont, 0, 0x08));
    out.Record(rtStyle, TBiffBody().u16(0x8000).u8(0).u8(0xFF));
}

void cellHead(TBiffBody& b, int row, int column, quint16 format)
{
    b.u16(quint16(row)).u16(quint16(column)).u16(format);
}

// A text cell; an empty text is a blank cell, as readers refuse an empty
// entry of the string table.
void textCell(TBiffStream& sheet, TSharedStrings& strings, int row, int column, quint16 format, const QString& text)
{
    TBiffBody cell;
    cellHead(cell, row, column, format);
    if (text.isEmpty())
        sheet.Record(rtBlank, cell);
    else
        sheet.Record(rtLabelSst, cell.u32(strings.Index(text)));
}

} // namespace

void WriteExcel(TExportTable& Table, QIODevice& Out)
{
    const int columns = Table.ColumnCount();
    const int rows = Table.RowCount();
    if (rows + 1 > kMaxXlsRows)
        throw Exception(QStringLiteral("Too many rows for an Excel file: %1 (at most %2).").arg(rows).arg(kMaxXlsRows - 1));
    if (columns > kMaxXlsColumns)
        throw Exception(
            QStringLiteral("Too many columns for an Excel file: %1 (at most %2).").arg(columns).arg(kMaxXlsColumns));

    // The sheet first, for the string table and the sheet's offset.
    TSharedStrings strings;
    TBiffStream sheet;
    sheet.Record(rtBof, bof(0x0010));
    sheet.Record(rtDimensions, TBiffBody().u32(0).u32(quint32(rows + 1)).u16(0).u16(quint16(columns)).u16(0));
    for (int c = 0; c < columns; ++c) {
        // Width in 1/256 of a character of about 7 pixels.
        const int width = std::clamp(Table.Columns()[std::size_t(c)].Width * 256 / 7, 256, 255 * 256);
        sheet.Record(rtColInfo, TBiffBody().u16(quint16(c)).u16(quint16(c)).u16(quint16(width)).u16(xfGeneral).u16(0).u16(0));
    }
    for (int c = 0; c < columns; ++c)
        textCell(sheet, strings, 0, c, xfTitle, Table.Columns()[std::size_t(c)].Title);
    for (int r = 0; r < rows; ++r) {
        Table.ReadRow(r);
        for (int c = 0; c < columns; ++c) {
            if (Table.CellIsNull(c))
                continue;
            TBiffBody cell;
            switch (Table.CellKind(c)) {
            case TExportCellKind::Text: textCell(sheet, strings, r + 1, c, xfGeneral, Table.CellText(c)); continue;
            case TExportCellKind::Number: cellHead(cell, r + 1, c, xfGeneral); break;
            case TExportCellKind::Date: cellHead(cell, r + 1, c, xfDate); break;
            case TExportCellKind::Time: cellHead(cell, r + 1, c, xfTime); break;
            case TExportCellKind::DateTime: cellHead(cell, r + 1, c, xfDateTime); break;
            }
            sheet.Record(rtNumber, cell.f64(Table.CellNumber(c)));
        }
    }
    sheet.Record(rtWindow2, TBiffBody().u16(0x06B6).u16(0).u16(0).u32(64).u16(0).u16(0).u32(0));
    sheet.Record(rtEof, TBiffBody());

    TBiffStream globals;
    writeGlobals(globals);
    // The sheet's offset: the globals, this record, the string table.
    const auto boundSheet = [](quint32 offset) {
        const QString name = QStringLiteral("Sheet1");
        TBiffBody b;
        b.u32(offset).u8(0).u8(0).u8(quint8(name.size())).chars(name, false);
        return b;
    };
    TBiffStream tail;
    strings.Write(tail);
    tail.Record(rtEof, TBiffBody());
    const quint32 sheetOffset = quint32(globals.Size() + 4 + boundSheet(0).size() + tail.Size());
    globals.Record(rtBoundSheet, boundSheet(sheetOffset));

    QByteArray stream = globals.Bytes();
    stream += tail.Bytes();
    stream += sheet.Bytes();
    const QByteArray file = CompoundFileWithStream(QStringLiteral("Workbook"), std::move(stream));
    WriteExportBytes(Out, file);
}

} // namespace vornal
