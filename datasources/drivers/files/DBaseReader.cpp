#include "DBaseFile.h"
#include "DesktopTableReaders.h"

#include "CodePage.h"

#include <algorithm>

namespace vornal {

namespace {

// Whether the code page decodes the bytes below 128 as ASCII, so that such
// texts are UTF-8 as they are.
bool DecodesAsciiAsIs(const QString& codePage)
{
    QByteArray ascii(128, Qt::Uninitialized);
    for (int b = 0; b < 128; ++b)
        ascii[b] = char(b);
    try {
        return DecodeText(ascii, codePage) == QLatin1String(ascii);
    } catch (const Exception&) {
        return false; // its texts raise when decoded, as they should
    }
}

bool IsAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// The file opened again, its fields still those it had when the reader was made.
std::unique_ptr<TDBaseFile> Reopen(const QString& path, const std::vector<TFieldDef>& fields, const QString& codePage)
{
    auto file = std::make_unique<TDBaseFile>(path);
    const std::vector<TFieldDef> now = file->Fields(codePage);
    const bool same = std::equal(now.begin(), now.end(), fields.begin(), fields.end(), [](const auto& a, const auto& b) {
        return a.Name == b.Name && a.DataType == b.DataType && a.Size == b.Size;
    });
    if (!same)
        throw Exception(QStringLiteral("%1 was changed while it was read.").arg(path));
    return file;
}

// A pass over the records that are not deleted. A text in a code page that
// keeps ASCII is decoded only when it is not all ASCII.
class TDBaseScan : public ISqlTableScan {
public:
    TDBaseScan(std::unique_ptr<TDBaseFile> file, const std::vector<TFieldDef>& fields, const QString& codePage,
               bool asciiAsIs)
        : file_(std::move(file)), codePage_(codePage), asciiAsIs_(asciiAsIs), records_(file_->RecordCount())
    {
        for (const TFieldDef& field : fields)
            types_.push_back(field.DataType);
    }

    void Rewind() override { row_ = -1; }
    bool Next() override
    {
        while (++row_ < records_)
            if (!file_->IsDeleted(row_))
                return true;
        return false;
    }
    void Seek(qint64 row) override { row_ = int(row); }
    qint64 Row() const override { return row_; }

    void Column(int column, TScanValue& value) override
    {
        const TFieldType type = types_[size_t(column)];
        QByteArrayView text;
        const Variant given = file_->Value(row_, column, type, text);
        if (!given.isEmpty())
            value.Set(given, type);
        else if (asciiAsIs_ && IsAscii(text))
            value.SetText(text);
        else
            value.SetOwnedText(DecodeText(text, codePage_).toUtf8());
    }

private:
    std::unique_ptr<TDBaseFile> file_;
    std::vector<TFieldType> types_;
    QString codePage_;
    bool asciiAsIs_;
    int records_;
    int row_ = -1;
};

} // namespace

TDBaseReader::TDBaseReader(const QString& path) : path_(path)
{
    TDBaseFile file(path);
    codePage_ = file.CodePage();
    fields_ = file.Fields(codePage_);
    asciiAsIs_ = DecodesAsciiAsIs(codePage_);
    records_ = file.RecordCount();
}

std::shared_ptr<TDataSet> TDBaseReader::DataSet()
{
    const std::unique_ptr<TDBaseFile> file = Reopen(path_, fields_, codePage_);
    std::shared_ptr<TMemDataSet> rows = NewRows();
    std::vector<Variant> values(fields_.size());
    const int records = file->RecordCount();
    for (int r = 0; r < records; ++r) {
        if (file->IsDeleted(r))
            continue;
        for (size_t f = 0; f < fields_.size(); ++f) {
            QByteArrayView text;
            values[f] = file->Value(r, int(f), fields_[f].DataType, text);
            if (values[f].isEmpty())
                values[f] = Variant(DecodeText(text, codePage_));
        }
        rows->AppendRecord(values);
    }
    return Finished(rows);
}

std::unique_ptr<ISqlTableScan> TDBaseReader::Open()
{
    return std::make_unique<TDBaseScan>(Reopen(path_, fields_, codePage_), fields_, codePage_, asciiAsIs_);
}

} // namespace vornal
