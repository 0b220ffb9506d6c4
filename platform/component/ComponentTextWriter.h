#pragma once
// Writer of the component text form: object blocks, property lines by the
// streaming rules, and the values in their text notation.
#include "CodePage.h"
#include "ComponentTextTree.h"
#include "PropertyInfo.h"

#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <cstring>
#include <optional>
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
    // Text kept as QString: Text(), Lines().
    TTextOutput() = default;
    // Text encoded as it is written, into one buffer that grows by doubling:
    // TakeBytes().
    explicit TTextOutput(const TCodePageEncoder& encoder) : encoder_(encoder), asciiAsIs_(encoder.AsciiAsIs()) {}

    void Indent() { ++level_; }
    void Outdent() { --level_; }
    void Write(QStringView text)
    {
        if (!encoder_) {
            text_.append(text.utf16(), size_t(text.size()));
            return;
        }
        char* out = Reserve(encoder_->MaxBytes(text.size()));
        const qsizetype ascii = asciiAsIs_ ? NarrowAscii(text, out) : 0;
        cur_ = ascii == text.size() ? out + ascii : encoder_->Encode(text.sliced(ascii), out + ascii);
    }
    // ASCII text: keywords, numbers, names from the program's own tables.
    void Write(QLatin1StringView text)
    {
        if (asciiAsIs_) {
            std::memcpy(Reserve(text.size()), text.data(), size_t(text.size()));
            cur_ += text.size();
        } else if (encoder_) {
            cur_ = encoder_->Encode(text, Reserve(encoder_->MaxBytes(text.size())));
        } else {
            text_.append(text.begin(), text.end());
        }
    }
    // An ASCII literal.
    template <size_t N>
    void Write(const char (&text)[N])
    {
        if (asciiAsIs_) {
            std::memcpy(Reserve(N - 1), text, N - 1);
            cur_ += N - 1;
        } else {
            Write(QLatin1StringView(text, qsizetype(N - 1)));
        }
    }
    void WriteIndent()
    {
        // Blanks for the usual depths are copied in one fixed piece.
        static constexpr char kBlanks[] = "                                ";
        constexpr int kMaxLevel = (sizeof kBlanks - 1) / 2;
        if (asciiAsIs_ && level_ >= 0 && level_ <= kMaxLevel) {
            std::memcpy(Reserve(sizeof kBlanks - 1), kBlanks, sizeof kBlanks - 1);
            cur_ += 2 * level_;
        } else {
            WriteAnyIndent();
        }
    }
    void NewLine();  // ends the line and indents the next one
    void EndLine() { Write("\r\n"); }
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
    QByteArray TakeBytes();

private:
    // Room for size more bytes at cur_.
    char* Reserve(qsizetype size)
    {
        if (end_ - cur_ < size)
            Grow(size);
        return cur_;
    }
    void Grow(qsizetype size);
    // Any indent: the text form, deep levels, code pages that change ASCII.
    void WriteAnyIndent();

    std::u16string text_;
    int level_ = 0;
    std::optional<TCodePageEncoder> encoder_;
    bool asciiAsIs_ = false;
    QByteArray bytes_;
    char* cur_ = nullptr;
    char* end_ = nullptr;
};

} // namespace vornal
