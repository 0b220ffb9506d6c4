#pragma once
// Streams over blob and memo fields. A data set hands one out per field and
// mode; a stream opened for writing stores its content by Commit(), which may
// raise, and its destructor commits what is left, passing a failure to the
// data set's exception handler instead of raising.
#include <QByteArray>
#include <QtGlobal>

namespace vornal {

class TDataSet;
class TField;

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

class TMemoryStream {
public:
    virtual ~TMemoryStream() = default;

    qint64 Size() const { return bytes_.size(); }
    qint64 Position() const { return position_; }
    void SetPosition(qint64 position) { position_ = qBound<qint64>(0, position, Size()); }
    // Up to count bytes from the position on; the number read.
    qint64 Read(char* data, qint64 count);
    QByteArray ReadAll();
    // Writes at the position, growing the stream.
    virtual qint64 Write(const char* data, qint64 count);
    qint64 Write(const QByteArray& data) { return Write(data.constData(), data.size()); }
    virtual void SetSize(qint64 size);
    void Clear() { SetSize(0); }
    const QByteArray& Bytes() const { return bytes_; }

protected:
    // Replaces the content without counting as a write.
    void Load(const QByteArray& bytes)
    {
        bytes_ = bytes;
        position_ = 0;
    }

private:
    QByteArray bytes_;
    qint64 position_ = 0;
};

class TBlobStream : public TMemoryStream {
public:
    // field may be null for a stream a data set reads for itself.
    TBlobStream(TDataSet& dataSet, TField* field, TBlobStreamMode mode) : dataSet_(dataSet), field_(field), mode_(mode) {}

    TDataSet& DataSet() const { return dataSet_; }
    TField* Field() const { return field_; }
    TBlobStreamMode Mode() const { return mode_; }
    bool Modified() const { return modified_; }
    qint64 Write(const char* data, qint64 count) override;
    using TMemoryStream::Write;
    void SetSize(qint64 size) override;

    // Stores what was written into the field; nothing for a read stream or one
    // not written to.
    void Commit();

protected:
    virtual void Store() = 0;
    // For the destructors of the final classes.
    void CommitOnDestroy() noexcept;
    void SetModified(bool modified) { modified_ = modified; }

private:
    TDataSet& dataSet_;
    TField* field_;
    TBlobStreamMode mode_;
    bool modified_ = false;
};

// The stream of data sets without their own: the field's value as bytes (one
// byte per character for binary fields, the process code page for texts),
// stored back through the field.
class TFieldBlobStream final : public TBlobStream {
public:
    TFieldBlobStream(TDataSet& dataSet, TField& field, TBlobStreamMode mode);
    ~TFieldBlobStream() override { CommitOnDestroy(); }

protected:
    void Store() override;
};

} // namespace vornal
