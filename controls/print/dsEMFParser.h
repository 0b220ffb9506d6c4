#pragma once
// Plays an enhanced metafile record by record onto a painter, scaling and
// shifting every coordinate and letting a handler rewrite every text.
#include <QByteArray>
#include <QString>
#include <functional>

class QPainter;

namespace vornal {

namespace emf {
class EmfPaintDevice;
class EmfRecord;
} // namespace emf

class EmfCanvas;
class TEMFParser;

// Called for every text record; may change the text.
using TOnParseText = std::function<void(TEMFParser& Sender, QString& Text)>;

class TEMFParser {
public:
    explicit TEMFParser(QPainter& TargetCanvas);

    double ScaleX = 1.0;
    double ScaleY = 1.0;
    int OffsetX = 0;
    int OffsetY = 0;
    TOnParseText OnParseText;

    void LoadFromMetafile(const emf::EmfPaintDevice& Metafile);
    void LoadFromData(const QByteArray& Data);
    // Raises "Metafile not loaded" without data, "Invalid metafile record" for
    // a record that does not fit its size or the data, and "Not implemented: "
    // with a name for record kinds that are not played.
    void Play();

private:
    class Player;

    QPainter& target_;
    QByteArray data_;
};

} // namespace vornal
