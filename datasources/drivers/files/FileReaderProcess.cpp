/*
 * Runs the separate reader program on an .xls or .mdb file, judges how the process ended, and
 * turns its byte stream into sheets of cells or into Access table descriptions and rows. RunReader
 * bounds the child by the query time limit, the current stop flag and FileReaderBoundMB, and turns
 * each bad ending into a message naming the file. ReadStream walks the records up to End, raising
 * an Error record's message and turning any broken stream into one "no readable answer" message.
 * TAccessFile lists the tables and their fields when it is made; each table's rows come from a
 * second run of the reader, with the table name added, whenever Rows is called.
 */
#include "FileReaderProcess.h"

#include "BoundedProcess.h"
#include "DashboardServerSettings.h"
#include "FileReaderStream.h"
#include "MemDataSet.h"
#include "Process.h"

namespace vornal {

namespace {

// Exit code of the reader when it ran out of memory.
constexpr int kReaderOutOfMemory = 3;

// Runs the reader on the file and gives its stream, which ends with End.
QByteArray RunReader(const QString& fileName, const QStringList& arguments)
{
    // Both byte bounds below are this same figure; for example MaxResultMB 200 gives max(1024,
    // 800) = 1024 MB, and MaxResultMB 500 gives 2000 MB.
    const qint64 boundMB = FileReaderBoundMB();
    const std::chrono::seconds limit(GetQueryTimeLimitSeconds());
    const ProcessOutcome outcome = RunBoundedProcess(FileReaderProgram(), arguments,
                                                     {limit, boundMB * 1024 * 1024, boundMB * 1024 * 1024},
                                                     CurrentStopFlag());
    // Shared opening of the time-out and stop messages.
    const QString stopped = QStringLiteral("Reading the file %1 stopped: ").arg(fileName);
    switch (outcome.ending) {
    case ProcessOutcome::NotStarted:
        throw Exception(QStringLiteral("The file %1 cannot be read: the reader %2 cannot be started.")
                            .arg(fileName, FileReaderProgram()));
    case ProcessOutcome::Signalled:
        throw Exception(QStringLiteral("The file %1 cannot be read: its reader ended with signal %2 (the file is "
                                       "damaged or needs more than %3 MB of memory).")
                            .arg(fileName)
                            .arg(outcome.code)
                            .arg(boundMB));
    case ProcessOutcome::TimedOut: throw Exception(stopped + TimeLimitMessage(limit));
    case ProcessOutcome::Stopped: {
        // The stop flag's own message is used when there is a flag; without one the general
        // query-stopped text stands.
        const StopFlag flag = CurrentStopFlag();
        throw Exception(stopped + (flag ? flag->message() : QString::fromLatin1(kQueryStopped)));
    }
    case ProcessOutcome::OutputExceeded:
        throw Exception(QStringLiteral("The file %1 gives more than %2 MB of values, the most a reader may give "
                                       "(four times the setting MaxResultMB).")
                            .arg(fileName)
                            .arg(boundMB));
    // Only a normal exit falls through to the exit-code check.
    case ProcessOutcome::Exited: break;
    }
    // Other exit codes, nonzero ones included, are not judged here; the output goes on to be read
    // as a stream.
    if (outcome.code == kReaderOutOfMemory)
        throw Exception(QStringLiteral("The file %1 cannot be read within %2 MB of memory.").arg(fileName).arg(boundMB));
    return outcome.output;
}

Exception BrokenStream(const QString& fileName)
{
    return Exception(QStringLiteral("The file %1 cannot be read: its reader gave no readable answer.").arg(fileName));
}

// Reads the stream's records in turn, giving each other than Error and End
// to `record`; an Error raises its message.
template <typename OnRecord>
void ReadStream(const QString& fileName, const QByteArray& bytes, OnRecord record)
{
    TReaderStreamReader in(bytes);
    // A TBrokenReaderStream from any read, including those inside the record callback, becomes the
    // one BrokenStream message; an Exception from an Error record passes through unchanged.
    try {
        for (;;) {
            const TReaderRecord tag = in.Next();
            if (tag == TReaderRecord::End)
                return;
            if (tag == TReaderRecord::Error)
                throw Exception(in.Text());
            // The callback must read exactly the values of this record, or the next tag is read
            // from the wrong place.
            record(tag, in);
        }
    } catch (const TBrokenReaderStream&) {
        throw BrokenStream(fileName);
    }
}

// Serves one Access table to the engine; it holds the file by shared pointer, so the file lives as
// long as any of its providers. Each DataSet call runs the reader again.
class TAccessTableProvider : public ISqlTableProvider {
public:
    TAccessTableProvider(std::shared_ptr<const TAccessFile> file, TAccessFile::Table table, QString shareKey)
        : file_(std::move(file)), table_(std::move(table)), shareKey_(std::move(shareKey))
    {
    }
    std::vector<TFieldDef> Fields() override { return table_.fields; }
    std::shared_ptr<TDataSet> DataSet() override { return file_->Rows(table_); }
    QString ShareKey() override { return shareKey_; }

private:
    std::shared_ptr<const TAccessFile> file_;
    TAccessFile::Table table_;
    QString shareKey_;
};

} // namespace

QString FileReaderProgram()
{
    // An unset or empty variable gives the default program in the application folder.
    const QString program = qEnvironmentVariable("VORNAL_FILE_READER");
    return program.isEmpty() ? ApplicationFolder() + QStringLiteral("VornalFileReaderCmd") : program;
}

qint64 FileReaderBoundMB()
{
    return std::max<qint64>(1024, 4 * qint64(GetMaxResultMB()));
}

TExcelSheets ReadXlsFileApart(const QString& fileName)
{
    TExcelSheets sheets;
    ReadStream(fileName, RunReader(fileName, {QStringLiteral("xls"), fileName}),
               [&](TReaderRecord tag, TReaderStreamReader& in) {
                   // A Sheet record opens a new sheet, and Cell records go to the sheet opened
                   // last; a Cell before any Sheet, or any other tag, counts as a broken stream.
                   if (tag == TReaderRecord::Sheet) {
                       sheets.push_back(std::make_shared<TExcelSheet>());
                       sheets.back()->name = in.Text();
                   } else if (tag == TReaderRecord::Cell && !sheets.empty()) {
                       const qint32 row = in.Number();
                       const qint32 column = in.Number();
                       // Columns outside 0 to 16383 count as a broken stream; the row's bounds are
                       // checked by Add.
                       if (column < 0 || column >= kExcelMaxColumns)
                           throw TBrokenReaderStream{};
                       sheets.back()->Add(row, column, in.Value());
                   } else {
                       throw TBrokenReaderStream{};
                   }
               });
    return sheets;
}

TAccessFile::TAccessFile(const QString& fileName, QString shareKey) : fileName_(fileName), shareKey_(std::move(shareKey))
{
    ReadStream(fileName, RunReader(fileName, {QStringLiteral("mdb"), fileName}),
               [&](TReaderRecord tag, TReaderStreamReader& in) {
                   // The listing run may hold only Table records, each appended with its name and
                   // fields in stream order.
                   if (tag != TReaderRecord::Table)
                       throw TBrokenReaderStream{};
                   Table table;
                   table.name = in.Text();
                   table.fields = in.Fields();
                   tables_.append(std::move(table));
               });
}

std::shared_ptr<TDataSet> TAccessFile::Rows(const Table& table) const
{
    auto data = std::make_shared<TMemDataSet>();
    for (const TFieldDef& f : table.fields)
        data->FieldDefs().Add(f.Name, f.DataType, f.Size);
    data->Open();
    // The per-table run must start with one Table record; a Row before it, or a second Table
    // record, counts as a broken stream.
    bool described = false;
    ReadStream(fileName_, RunReader(fileName_, {QStringLiteral("mdb"), fileName_, table.name}),
               [&](TReaderRecord tag, TReaderStreamReader& in) {
                   if (tag == TReaderRecord::Table && !described) {
                       // The name is read only to reach the fields, and only their count is
                       // compared with table.fields, not their names or types.
                       in.Text();
                       if (in.Fields().size() != table.fields.size())
                           throw TBrokenReaderStream{};
                       described = true;
                   } else if (tag == TReaderRecord::Row && described) {
                       // Each Row is read with exactly as many values as the table has fields.
                       data->AppendRecord(in.Values(table.fields.size()));
                   } else {
                       throw TBrokenReaderStream{};
                   }
               });
    data->First();
    return data;
}

std::shared_ptr<ISqlTableProvider> TAccessFile::Provider(const Table& table)
{
    // Each table's key is the file's key, the separator 0x1F and the table name, so that tables of
    // one file never share rows; an empty file key gives no key. shared_from_this needs this file
    // to be owned by a shared_ptr.
    return std::make_shared<TAccessTableProvider>(shared_from_this(), table,
                                                  shareKey_.isEmpty() ? QString() : shareKey_ + QChar(0x1F) + table.name);
}

} // namespace vornal
