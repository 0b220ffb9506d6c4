#pragma once
#include "Exception.h"

#include <QString>

namespace vornal::test {

// The message of the error that fn raises, or "(no error)".
template <class Fn>
QString ErrorOf(Fn&& fn)
{
    try {
        fn();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

} // namespace vornal::test
