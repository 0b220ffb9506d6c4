// Records of an XML table, from the nodes of its file as they are read.
#include "ConnectionXML.h"

#include "Field.h"
#include "MemDataSet.h"
#include "dsDateUtils.h"
#include "dsXmlReader.h"

#include <QRegularExpression>

namespace vornal {

namespace {

// An element open inside a record.
struct XmlRecordFrame {
    QString Name;
    qint64 Line = 0;
    int Children = 0;
    QString Text; // of its first child, when that is a text
    bool FirstIsText = false;
    // Its values are read: a child of the record, or deeper when expanding.
    bool Read = false;
};

// "3,25": digits, the separator once, then digits but not exactly three,
// which would rather be a thousands group.
bool LooksLikeDecimalComma(const QString& text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    if (at <= 0 || text.indexOf(separator, at + 1) >= 0 || text.size() - at - 1 == 3)
        return false;
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    return digits.match(QStringView(text).left(at)).hasMatch() &&
           digits.match(QStringView(text).mid(at + 1)).hasMatch() && text.at(at + 1).isDigit();
}

} // namespace

void TConnectionXML::LoadRecords(Load& load)
{
    TXmlNodeReader& reader = load.reader;
    const QString recordName = LastPathPart(load.table.RecordNode);
    for (;;) {
        const TXmlNodeReader::Token token = reader.Next();
        // Every child is read whole, so an end is the root's.
        if (token != TXmlNodeReader::xtNode)
            return;
        const bool element = reader.Kind() == xnkElement;
        const bool record = reader.Name().compare(recordName, Qt::CaseInsensitive) == 0;
        if (!record && (reader.Kind() == xnkComment || reader.Kind() == xnkInstruction))
            continue;
        load.data.Append();
        if (record && element) {
            if (load.table.AttributesAsFields)
                ReadAttributes(load);
            ReadElements(load);
        } else if (element) {
            reader.SkipElement();
        }
        load.data.Post();
    }
}

void TConnectionXML::ReadElements(Load& load)
{
    TXmlNodeReader& reader = load.reader;
    const bool expand = load.table.ExpandNodeAsFields;
    QList<XmlRecordFrame> open{XmlRecordFrame{reader.Name(), reader.Line(), 0, {}, false, true}};
    while (!open.isEmpty()) {
        const TXmlNodeReader::Token token = reader.Next();
        if (token == TXmlNodeReader::xtDone)
            return;
        if (token == TXmlNodeReader::xtNode) {
            XmlRecordFrame& parent = open.last();
            if (++parent.Children == 1 && reader.Kind() == xnkText) {
                parent.FirstIsText = true;
                parent.Text = reader.Text();
            }
            if (reader.Kind() != xnkElement)
                continue;
            const bool read = parent.Read && (open.size() == 1 || expand);
            if (read && load.table.AttributesAsFields)
                ReadAttributes(load);
            open.append(XmlRecordFrame{reader.Name(), reader.Line(), 0, {}, false, read});
            continue;
        }
        const XmlRecordFrame frame = open.takeLast();
        // A text element: an element whose only child is a text.
        if (!open.isEmpty() && frame.Read && frame.Children == 1 && frame.FirstIsText) {
            load.line = frame.Line;
            SetFieldFromNode(load, frame.Name, frame.Text);
        }
    }
}

void TConnectionXML::ReadAttributes(Load& load)
{
    load.line = load.reader.Line();
    for (const QXmlStreamAttribute& attribute : load.reader.Attributes())
        SetFieldFromNode(load, attribute.qualifiedName().toString(), attribute.value().toString());
}

QString TConnectionXML::ConvertNumberText(const QString& text, const TXmlTable& table, QChar systemDecimal)
{
    QString result = text;
    result.remove(table.ThousandSeparator);
    result.replace(table.DecimalSeparator, systemDecimal);
    return result;
}

void TConnectionXML::SetFieldFromNode(Load& load, const QString& Name, const QString& text)
{
    const TTxtField* txtField = load.table.Fields()->FindByName(Name);
    if (!txtField)
        return;
    TField& field = *load.data.Fields()[txtField->Index()];
    const TXmlTable& table = load.table;
    const FormatSettings& system = load.system;
    try {
        switch (txtField->DataType()) {
        case tdtFloat:
        case tdtCurrency:
            if (!table.ThousandSeparator.isNull() && !table.DecimalSeparator.isNull()) {
                const bool convert = system.decimalSeparator != table.DecimalSeparator;
                field.SetValue(Variant(convert ? ConvertNumberText(text, table, system.decimalSeparator) : text));
                break;
            }
            if (load.firstNumber) {
                load.firstNumber = false;
                load.decimalComma = !text.contains(system.decimalSeparator) &&
                                    LooksLikeDecimalComma(text, system.thousandSeparator);
            }
            if (load.decimalComma) {
                QString number = text;
                const qsizetype at = number.indexOf(system.thousandSeparator);
                if (at >= 0)
                    number[at] = system.decimalSeparator;
                field.SetValue(Variant(number));
            } else {
                field.SetValue(Variant(text));
            }
            break;
        case tdtDate:
            if (table.DateFormat.isEmpty())
                field.SetValue(Variant(text));
            else
                field.SetAsDateTime(StrToDateByMask(text, table.DateFormat));
            break;
        case tdtTime:
            if (table.TimeFormat.isEmpty())
                field.SetValue(Variant(text));
            else
                field.SetAsDateTime(StrToTimeByMask(text, table.TimeFormat));
            break;
        default: field.SetValue(Variant(text)); break;
        }
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("%1: %2 (line %3, field %4)")
                            .arg(load.fileName, e.message())
                            .arg(load.line)
                            .arg(txtField->DisplayName()));
    }
}

} // namespace vornal
