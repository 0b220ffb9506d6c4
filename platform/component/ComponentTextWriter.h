#pragma once
// Writer of the component text form: object blocks, property lines by the
// streaming rules, and the values in their text notation.
#include "ComponentTextTree.h"
#include "PropertyInfo.h"

#include <QFileDevice>
#include <QString>
#include <QStringList>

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
    void Indent() { ++level_; }
    void Outdent() { --level_; }
    void Write(QStringView text) { text_ += text; }
    void WriteIndent();
    void NewLine();  // ends the line and indents the next one
    void EndLine();
    // Each line indented at the current level.
    void WriteLines(const QStringList& lines);

    void WriteString(QStringView text);
    void WriteFloat(double value, TFloatKind kind) { Write(FloatToText(value, kind)); }
    void WriteBinary(QByteArrayView bytes);
    void WriteStringList(const QStringList& list);

    // Parsed text written back in the writer's notation.
    void WriteValue(const TTextValue& value);
    void WriteProperty(const TTextProperty& property);
    void WriteObject(const TTextObject& object);

    QStringList Lines() const;
    const QString& Text() const { return text_; }

private:
    QString text_;
    int level_ = 0;
};

} // namespace vornal
