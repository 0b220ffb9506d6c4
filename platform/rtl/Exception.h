#pragma once
// Errors carry the system's English message; every UI and web border catches
// vornal::Exception and shows message().
#include <QString>
#include <exception>
#include <string>

namespace vornal {

class Exception : public std::exception {
public:
    explicit Exception(QString message) : msg_(std::move(message)), utf8_(msg_.toStdString()) {}
    const QString& message() const noexcept { return msg_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString msg_;
    std::string utf8_;
};

// A text that does not convert to a number, date or time.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A dynamic value that cannot take part in an operation or conversion.
class EVariantError : public Exception {
public:
    using Exception::Exception;
};

// Silent abort of the calling action: borders swallow it without a message.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

} // namespace vornal
