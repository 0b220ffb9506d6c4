#pragma once
// What a producer of link-login addresses does, the inverse of Unscramble:
// each character of the alphabet moves forward by its key character's position.
#include "WebUtils.h"

namespace vornal::web::test {

inline QString Scramble(const QString& text, const LinkLoginSettings& s)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const qsizetype p = s.alphabet.indexOf(out[i]) + 1;
        if (p == 0)
            continue;
        qsizetype r = p + s.alphabet.indexOf(s.key[i % s.key.size()]) + 1;
        if (r > s.alphabet.size())
            r -= s.alphabet.size();
        out[i] = s.alphabet[r - 1];
    }
    return out;
}

} // namespace vornal::web::test
