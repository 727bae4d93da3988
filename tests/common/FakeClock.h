// A clock that tests set and advance by hand.
#pragma once

#include "clock/Clock.h"

#include <QList>

class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2024, 3, 5), QTime(11, 59, 59)))
        : m_now(std::move(start))
    {
    }
    QDateTime now() const override { return m_now; }
    // Waiting lets the time pass, as much as a real clock would.
    void waitUntil(const QDateTime &moment) override
    {
        waited.append(moment);
        if (moment > m_now)
            m_now = std::min(moment, m_now.addMSecs(MaxWaitMs));
    }
    void set(const QDateTime &t) { m_now = t; }
    void setTime(QTime t) { m_now.setTime(t); }
    void advance(int seconds) { m_now = m_now.addSecs(seconds); }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

    QList<QDateTime> waited; // what waitUntil() was asked for

private:
    QDateTime m_now;
};
