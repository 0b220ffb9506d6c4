#pragma once
// Errors of the component layer: streaming, parsing, naming and lists.
#include "Exception.h"

namespace vornal {

class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EFilerError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
// A reading error: unknown class or property, a value that does not fit.
class EReadError : public EFilerError {
public:
    using EFilerError::EFilerError;
};
class EClassNotFound : public EFilerError {
public:
    using EFilerError::EFilerError;
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
// Text that does not follow the component text grammar: "<message> on line <n>".
class EParserError : public Exception {
public:
    EParserError(const QString& message, int line)
        : Exception(QStringLiteral("%1 on line %2").arg(message).arg(line)), line_(line)
    {
    }
    int line() const { return line_; }

private:
    int line_;
};
class EComponentError : public Exception {
public:
    using Exception::Exception;
};
class EListError : public Exception {
public:
    using Exception::Exception;
};
class EStringListError : public EListError {
public:
    using EListError::EListError;
};

} // namespace vornal
