/*
 * An in-memory byte stream with a clamped position, and the blob stream built on it, which marks
 * itself modified on every write or resize and hands its bytes to Store on Commit.
 * TFieldBlobStream loads the field's value on opening, except in write mode, and converts it back
 * when storing. Binary field types use Latin-1; other types use EncodeText and DecodeText.
 */
#include "BlobStream.h"

#include "CodePage.h"
#include "DataSet.h"

#include <cstring>

namespace vornal {

qint64 TMemoryStream::Read(char* data, qint64 count)
{
    // The count is clamped to what is left. With size 10, position 8 and count 5, two bytes are
    // read; a negative count reads none.
    const qint64 n = qBound<qint64>(0, count, Size() - position_);
    std::memcpy(data, bytes_.constData() + position_, size_t(n));
    position_ += n;
    return n;
}

QByteArray TMemoryStream::ReadAll()
{
    QByteArray rest = bytes_.mid(position_);
    position_ = Size();
    return rest;
}

qint64 TMemoryStream::Write(const char* data, qint64 count)
{
    if (count <= 0)
        return 0;
    if (position_ + count > Size())
        bytes_.resize(position_ + count);
    std::memcpy(bytes_.data() + position_, data, size_t(count));
    position_ += count;
    return count;
}

void TMemoryStream::SetSize(qint64 size)
{
    // A negative size becomes 0, and the position is pulled back if it now lies past the end.
    bytes_.resize(qMax<qint64>(0, size));
    position_ = qMin(position_, Size());
}

qint64 TBlobStream::Write(const char* data, qint64 count)
{
    // The stream counts as modified even when count is 0 or negative.
    modified_ = true;
    return TMemoryStream::Write(data, count);
}

void TBlobStream::SetSize(qint64 size)
{
    modified_ = true;
    TMemoryStream::SetSize(size);
}

void TBlobStream::Commit()
{
    if (mode_ == bmRead || !modified_)
        return;
    // The modified flag is cleared only after Store returns, so a Commit that raised can be tried
    // again.
    Store();
    modified_ = false;
}

void TBlobStream::CommitOnDestroy() noexcept
{
    // The destructor must not raise. A failure clears the modified flag; an Exception goes to the
    // data set's handler and anything else is dropped.
    try {
        Commit();
    } catch (const Exception& e) {
        modified_ = false;
        dataSet_.HandleException(e);
    } catch (...) {
        modified_ = false;
    }
}

TFieldBlobStream::TFieldBlobStream(TDataSet& dataSet, TField& field, TBlobStreamMode mode)
    : TBlobStream(dataSet, &field, mode)
{
    // A write stream starts empty, so the old value is not read.
    if (mode == bmWrite)
        return;
    const QString value = field.Value().toString();
    Load(IsBinaryType(field.DataType()) ? value.toLatin1() : EncodeText(value));
}

void TFieldBlobStream::Store()
{
    const QByteArray& bytes = Bytes();
    Field()->SetValue(Variant(IsBinaryType(Field()->DataType()) ? QString::fromLatin1(bytes) : DecodeText(bytes)));
}

} // namespace vornal
