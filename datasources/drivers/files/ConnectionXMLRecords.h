#pragma once
// An XML table's file read in two steps, which may run on threads of their
// own: the records are read from the file as texts, a part at a time, and
// each part's texts are then set to the fields of a data set, converted to
// their types.
#include "ConnectionXML.h"
#include "SqlEngine.h"
#include "dsXmlReader.h"

#include <cstdint>

namespace vornal {

class TMemDataSet;

// Records as read: each a run of values, in the order the nodes gave them.
struct TXmlRecordTexts {
    struct Value {
        const TTxtField* field;
        qint64 line; // of the node that gave it
        qsizetype at;
        qsizetype size;
    };
    QString texts; // the values' characters, one after another
    std::vector<Value> values;
    std::vector<size_t> records; // where each record's values start

    bool Full() const;
    void Clear();
};

// The records of a table's file, read in order from device (the file, or a
// fragment of it); fileName names it in messages.
class TXmlRecordSource {
public:
    TXmlRecordSource(const TXmlTable& table, const QString& fileName, QIODevice& device);

    // Reads the device on a thread of its own, ahead of the records.
    void ReadAhead() { reader_.ReadAhead(); }
    // For a fragment that ends before the file: its records end at a
    // processing instruction of target and data, right before the root's
    // end; a root that ends after any other node fails.
    void EndAtMark(const QString& target, const QString& data);

    // Adds records to part until it is full or holds most (true) or the
    // file has ended (false). A fault in the file raises with the records
    // before it, the one it broke off included, in part.
    bool ReadPart(TXmlRecordTexts& part, size_t most = SIZE_MAX);

private:
    // One record's element children (and, expanding, theirs), up to its end.
    void ReadElements(TXmlRecordTexts& part);
    void ReadAttributes(TXmlRecordTexts& part);
    // The field of a name; null for none.
    const TTxtField* FieldNamed(QStringView name);

    const TXmlTable& table_;
    TXmlNodeReader reader_;
    QString recordName_;
    QString markTarget_;
    QString markData_;
    bool atMark_ = false;
    enum { sStart, sRecords, sDone } state_ = sStart;
    // An element open inside a record: kept from record to record.
    struct Frame {
        // The field its text goes to: its values are read (a child of the
        // record, or deeper when expanding) and a field has its name.
        const TTxtField* Field = nullptr;
        qint64 Line = 0;
        int Children = 0;
        bool FirstIsText = false;
        // Its children's values are read.
        bool Read = false;
        // Its first child's text, in the part's texts.
        qsizetype At = 0;
        qsizetype Size = 0;
    };
    std::vector<Frame> frames_;
    // The field of each name met (null for none), as names come again.
    std::vector<std::pair<QString, const TTxtField*>> fieldsByName_;
};

// Appends records to a data set whose fields are the table's, converting
// each value as its field's type and the table's formats say.
class TXmlRecordSink {
public:
    TXmlRecordSink(const TXmlTable& table, const QString& fileName, TMemDataSet& data);

    void Add(const TXmlRecordTexts& part);
    // Inserts the part's records through insert, whose parameters are the
    // data set's fields in order, each value converted as Add converts it;
    // the number inserted.
    qint64 Insert(const TXmlRecordTexts& part, TSQLiteStatement& insert);

private:
    // A value's text as the field is given it, before the field converts it.
    Variant Given(const TTxtField& txtField, const QString& text);
    // Raises what raises with the file, the line and the field named.
    [[noreturn]] void Fail(const Exception& e, const TTxtField& txtField, qint64 line) const;
    void Bind(TSQLiteStatement& insert, int column, const Variant& value);

    const TXmlTable& table_;
    QString fileName_;
    TMemDataSet& data_;
    // The number settings of the values held.
    FormatSettings system_;
    // The first number decides whether a comma is the decimal separator.
    bool firstNumber_ = true;
    bool decimalComma_ = false;
    // Each column's bound text, kept until the next row binds it again.
    std::vector<QByteArray> bound_;
    std::vector<bool> given_; // the columns the record gave a value
};

// Reads the whole file into data, open and with the table's columns.
void ReadXmlRecords(const TXmlTable& table, const QString& fileName, TMemDataSet& data);

// The file's records in parts of defs' columns, read on a thread of their own
// while the caller takes each part.
std::unique_ptr<ISqlRowParts> ReadXmlRowParts(const TXmlTable& table, const QString& fileName,
                                              const std::vector<TFieldDef>& defs);

// The segments that read to their ends, of the files read in segments since
// the process started.
qint64 XmlSegmentsRead();

} // namespace vornal
