#pragma once
// General helpers: version information, number parsing, process start, list
// clean-up and temporary files.
#include "FormatSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vornal {

// Version facts of a file. Our programs carry no version resource: the
// product's own programs (this one and its siblings in the program folder)
// report the build's version; any other file has none.
class TFileVersionInfo {
public:
    quint16 Major = 0;
    quint16 Minor = 0;
    quint16 Release = 0;
    quint16 Build = 0;
    QString CompanyName;
    QString FileDescription;
    QString InternalName;
    QString LegalCopyright;
    QString OriginalFilename;
    QString ProductName;
    QString ProductVersion;

    bool ReadVersionInfo(const QString& FileName);
};

// The first Parts (1 to 4) version numbers joined by "."; zeros for a file
// without version; empty for Parts 0.
QString GetFileVersionString(const QString& FileName, int Parts);

// Takes either separator as the decimal separator ("1.234,5" and "1,234.5"
// both give 1234.5 with a "," decimal separator). EConvertError "Invalid number %s.".
double StrToFloatEx(const QString& Text, const FormatSettings& fs = FormatSettings::defaults());

// Starts Program with its arguments as a vector in the current directory;
// with Wait the exit code, else 0 once started; -1 when it cannot be started.
// Show has no meaning here: programs get no console window of their own.
int RunProcess(const QString& Program, bool Wait, const QStringList& Parameters, bool Show = true);

// Deletes the objects of a list from the last to the first and leaves null
// entries, so the list keeps its count but holds no dangling pointer.
template <class T>
void FreeListObjects(QList<T*>& List)
{
    for (qsizetype i = List.size() - 1; i >= 0; --i) {
        delete List[i];
        List[i] = nullptr;
    }
}

// The temporary folder, with a trailing '/'.
QString GetTempDirectory();

// Creates a new empty file with Prefix in Folder and returns its name; the
// name is taken by the creation itself, so no other process gets it.
// vornal::Exception when the file cannot be created.
QString MakeTempFileName(const QString& Folder, const QString& Prefix);

} // namespace vornal
