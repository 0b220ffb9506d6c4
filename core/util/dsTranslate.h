#pragma once
// Translation hook. Texts, forms and panels pass through it; with no engine
// installed (the normal case) everything passes unchanged.
#include <QObject>
#include <QString>

#include <functional>

namespace vornal {

// Looks a text up by the CRC-32 of its 8-bit form; returns the translation.
using TTranslator = std::function<QString(quint32 Crc, const QString& Text)>;
// Translates one component; registered per class name in TranslateHandlers.
using TTranslateHandler = std::function<void(QObject* Component)>;

struct TTranslateEngine {
    // 0: a leading ">" is dropped and nothing is translated;
    // 1: a leading ">" is dropped and marks a text not to translate, every
    //    other text is looked up through Translator.
    int Mode = 0;
    TTranslator Translator;
    // Pairs of class name and handler; the first whose class a component
    // belongs to (QObject::inherits) translates it.
    QList<QPair<QByteArray, TTranslateHandler>> TranslateHandlers;
};

// Installs an engine (not owned; nullptr removes it). Not for use while other
// threads translate.
void SetTranslateEngine(TTranslateEngine* Engine);
TTranslateEngine* TranslateEngine();

// CRC-32 (zlib) of the text in the process code page: the engine's lookup key.
quint32 TextCrc32(const QString& Text);

QString TranslateString(const QString& Text);
// A form with every component on it; a panel with all its controls.
void TranslateForm(QObject* Form);
void TranslatePanel(QObject* Panel);

} // namespace vornal
