// The clock seam: every read of "now" in the program goes through a Clock.
#pragma once

#include <QDateTime>

class Clock
{
public:
    virtual ~Clock() = default;
    // Local date and time, to the millisecond.
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
