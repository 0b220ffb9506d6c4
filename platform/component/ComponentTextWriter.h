#pragma once
// Writer of the component text form: object blocks, property lines by the
// streaming rules, and the values in their text notation.
#include "ComponentTextTree.h"
#include "PropertyInfo.h"

#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <string>

namespace vornal {

class TComponent;

// The component, its properties and its children (as listed by GetChildren),
// one text line per entry, indented two blanks per level.
QStringList WriteComponentText(const TComponent& root);
// The same text whole, each line ended by CR LF.
QString ComponentText(const TComponent& root);
// ComponentText written to the file as WriteFileText does.
void WriteComponentFile(const QString& fileName, const TComponent& root, QFileDevice::Permissions permissions = {});

// A number as the text form writes it: fixed notation with "." and 18
// decimals after rounding to 16 significant digits (7 for single), with the
// kind's suffix ("s", "c", "d"). Values whose digits do not fit that
// notation are written with an exponent, so that none are lost.
QString FloatToText(double value, TFloatKind kind = TFloatKind::Double);

// Text being built line by line at an indentation level.
class TTextOutput {
public:
    TTextOutput() = default;
    // Encodes the text into the files' code page as it goes, a chunk at a
    // time, so that the whole text is never held twice; Finish() encodes the
    // rest.
    explicit TTextOutput(QByteArray* encoded) : encoded_(encoded) {}
    void Finish();

    void Indent() { ++level_; }
    void Outdent() { --level_; }
    void Write(QStringView text) { text_.append(text.utf16(), size_t(text.size())); }
    void Write(QLatin1StringView text) { text_.append(text.begin(), text.end()); }
    void WriteIndent();
    void NewLine();  // ends the line and indents the next one
    void EndLine()
    {
        text_ += u"\r\n";
        if (encoded_ && text_.size() >= kChunk)
            Flush();
    }
    // Each line indented at the current level.
    void WriteLines(const QStringList& lines);

    void WriteString(QStringView text);
    void WriteFloat(double value, TFloatKind kind) { Write(FloatToText(value, kind)); }
    void WriteInteger(qint64 value);
    void WriteBinary(QByteArrayView bytes);
    void WriteStringList(const QStringList& list);

    // Parsed text written back in the writer's notation.
    void WriteValue(const TTextValue& value);
    void WriteProperty(const TTextProperty& property);
    void WriteObject(const TTextObject& object);

    QStringList Lines() const;
    QString Text() const { return QString::fromUtf16(text_.data(), qsizetype(text_.size())); }

private:
    static constexpr size_t kChunk = 32 * 1024;
    void Flush();

    std::u16string text_;
    int level_ = 0;
    QByteArray* encoded_ = nullptr;
};

} // namespace vornal
