// libFuzzer target: any bytes played as a metafile onto a small image must end
// normally or with the player's exception.
#include "Exception.h"
#include "dsEMFParser.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstddef>
#include <cstdint>

namespace {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "emf_replay_fuzz";
    static char* argv[] = {name, nullptr};
    static const QGuiApplication* const app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

} // namespace

// Fontconfig keeps the patterns Qt's font database looks up for the life of
// the process; those are not leaks of the player.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ensureApplication();
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    vornal::TEMFParser parser(painter);
    parser.ScaleX = 0.75;
    parser.ScaleY = 1.5;
    parser.OffsetX = -3;
    parser.OnParseText = [](vornal::TEMFParser&, QString& text) { text.append(QLatin1Char('#')); };
    parser.LoadFromData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    try {
        parser.Play();
    } catch (const vornal::Exception&) {
    }
    return 0;
}
