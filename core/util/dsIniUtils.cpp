/*
 * Builds the program's ini file paths from the executable's name and reads or writes single values
 * through IniFile, opening the file afresh for each call. Integer values are parsed here rather
 * than by IniFile.
 */
#include "dsIniUtils.h"

#include "IniFile.h"
#include "Process.h"
#include "dsFileUtils.h"

#include <QFileInfo>

namespace vornal {

namespace {

QString programIniName()
{
    // completeBaseName drops only the last suffix, so "tool.v2.exe" gives "tool.v2.ini".
    return QFileInfo(ApplicationFilePath()).completeBaseName() + QStringLiteral(".ini");
}

// Leading integer: blanks, sign, "0x"/"0o"/"0b" base prefix, digits up to the
// first character that is none; wraps around like the 32-bit platform call.
int leadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    int base = 10;
    // A base prefix needs a character after the '0': "0x1F" reads as hexadecimal 31, while a lone
    // "0" stays base 10 and reads as 0.
    if (i + 1 < text.size() && text.at(i) == u'0') {
        const QChar p = text.at(i + 1).toLower();
        base = p == u'x' ? 16 : p == u'o' ? 8 : p == u'b' ? 2 : 10;
        if (base != 10)
            i += 2;
    }
    quint32 value = 0;
    for (; i < text.size(); ++i) {
        // Only ASCII characters are looked up in the digit table, and a digit at or above the base
        // ends the number: "0b102" reads "10" and gives 2.
        const int digit = text.at(i).unicode() < 128 ? QStringLiteral("0123456789abcdef").indexOf(text.at(i).toLower()) : -1;
        if (digit < 0 || digit >= base)
            break;
        // quint32 arithmetic wraps modulo 2^32 without undefined behaviour, e.g. "4294967297"
        // gives 1.
        value = value * quint32(base) + quint32(digit);
    }
    // Negating in unsigned and then converting gives the two's-complement value: "-5" gives -5.
    return int(negative ? 0u - value : value);
}

} // namespace

QString GetAppIniFileName()
{
    const QFileInfo exe(ApplicationFilePath());
    return exe.absolutePath() + u'/' + programIniName();
}

QString GetCommonIniFileName(const QString& Name)
{
    return GetCommonAppDataFolder(Name) + programIniName();
}

QString GetUserIniFileName(const QString& Name)
{
    QString folder = GetSpecialFolder(CSIDL_APPDATA);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + Name + u'/' + programIniName();
}

QString ReadIniString(const QString& File, const QString& Section, const QString& Key, const QString& Default)
{
    // The default is cut as well, so a missing key never returns more characters than a stored
    // value could.
    return IniFile(File).readString(Section, Key, Default.left(IniFile::MaxValueLength));
}

int ReadIniInteger(const QString& File, const QString& Section, const QString& Key, int Default)
{
    const QString text = IniFile(File).readString(Section, Key);
    // An empty value falls back to Default instead of reading as 0.
    return text.isEmpty() ? Default : leadingInteger(text);
}

bool WriteIniString(const QString& File, const QString& Section, const QString& Key, const QString& Value)
{
    return IniFile(File).writeString(Section, Key, Value);
}

} // namespace vornal
