// The clock seam: every read of "now" in the program goes through a Clock.
#pragma once

#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <thread>

class Clock
{
public:
    // The longest waitUntil() waits.
    static constexpr int MaxWaitMs = 5;

    virtual ~Clock() = default;
    // Local date and time, to the millisecond.
    virtual QDateTime now() const = 0;
    // Returns once moment has come, at once when it has passed, and after MaxWaitMs at most
    // (a clock set back meanwhile cannot hold the caller).
    virtual void waitUntil(const QDateTime &moment) = 0;
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    void waitUntil(const QDateTime &moment) override
    {
        using namespace std::chrono;
        const auto left = system_clock::time_point(milliseconds(moment.toMSecsSinceEpoch()))
            - system_clock::now();
        if (left > left.zero())
            std::this_thread::sleep_for(
                std::min<system_clock::duration>(left, milliseconds(MaxWaitMs)));
    }
};
