// Text of Btrieve records: the record's 8-bit text is converted between the
// data code page and the process code page, then decoded to QString.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace vornal {

class TBTRVTable;

enum TConvertStrings { csNoConvert, csConvertOEM, csConvertSVN };
enum TCodePage { cp437, cp852, cp1250 };

// ToOEM: towards the data code page. Sender is the table.
using TConvertCPEvent = std::function<QByteArray(TBTRVTable* Sender, bool ToOEM, const QByteArray& S)>;

struct TBTRVTextConversion {
    TConvertStrings mode = csNoConvert;
    TCodePage cpData = cp437;
    TCodePage cpPresentation = cp437;
    // The OEM code page of csConvertOEM, an iconv name.
    QString oemCodePage = QStringLiteral("CP437");
    TConvertCPEvent onConvertCP;
    TBTRVTable* sender = nullptr;

    // Text in the process code page towards the data (toData) or back.
    QByteArray ConvertText(bool toData, const QByteArray& text) const;
    // Record bytes to QString and back, through ConvertText.
    QString FromRecord(QByteArrayView bytes) const;
    QByteArray ToRecord(const QString& text) const;
};

// The ten letters of csConvertSVN in one code page, in their fixed order.
const unsigned char* SvnLetters(TCodePage page);

} // namespace vornal
