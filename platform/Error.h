#pragma once

#include <QString>
#include <stdexcept>

// The program's own failure: carries the text the error box shows.
class EError : public std::runtime_error
{
public:
    explicit EError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {}
    const QString& message() const { return message_; }

private:
    QString message_;
};
