/*
 * Holds one process-wide translate engine pointer and applies it. Strings go to its Translator
 * keyed by the CRC-32 of their encoded bytes. Forms and panels are walked so each object receives
 * the first handler whose class it inherits.
 */
#include "dsTranslate.h"

#include "CodePage.h"
#include "Exception.h"

#include <atomic>
#include <zlib.h>

namespace vornal {

namespace {

std::atomic<TTranslateEngine*> engine{nullptr};

void translateComponent(const TTranslateEngine& e, QObject* component)
{
    // The first matching class wins, so more specific classes must precede their bases in
    // TranslateHandlers.
    for (const auto& [className, handler] : e.TranslateHandlers) {
        if (component->inherits(className.constData())) {
            handler(component);
            return;
        }
    }
}

void translateTree(QObject* root)
{
    const TTranslateEngine* e = engine.load();
    if (!e || !root)
        return;
    translateComponent(*e, root);
    // findChildren searches recursively by default, so nested objects are reached too.
    for (QObject* child : root->findChildren<QObject*>())
        translateComponent(*e, child);
}

} // namespace

void SetTranslateEngine(TTranslateEngine* Engine)
{
    engine.store(Engine);
}

TTranslateEngine* TranslateEngine()
{
    return engine.load();
}

quint32 TextCrc32(const QString& Text)
{
    const QByteArray bytes = EncodeText(Text);
    // crc32(0, nullptr, 0) yields zlib's initial value. The key covers the encoded bytes, not the
    // UTF-16 text.
    return quint32(crc32(crc32(0L, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

QString TranslateString(const QString& Text)
{
    const TTranslateEngine* e = engine.load();
    if (!e)
        return Text;
    // A leading '>' marks text never to translate; the marker is stripped even when translation is
    // off.
    if (Text.startsWith(u'>'))
        return Text.mid(1);
    if (e->Mode != 1)
        return Text;
    if (!e->Translator)
        throw Exception(QStringLiteral("Translate engine not assigned"));
    return e->Translator(TextCrc32(Text), Text);
}

void TranslateForm(QObject* Form)
{
    translateTree(Form);
}

void TranslatePanel(QObject* Panel)
{
    translateTree(Panel);
}

} // namespace vornal
