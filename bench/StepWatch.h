/*
 * Records, between start() and stop(), the longest wall-clock gap between firings of a 1 ms timer
 * and the thread CPU time spent in that same gap.
 */
#pragma once

#include "ThreadCpuTime.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The gaps between firings of a 1 ms timer while it runs.
class TStepWatch
{
public:
    TStepWatch()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
    }
    void start()
    {
        // Each start() measures afresh; the clock restarts at zero, so the first gap runs from
        // here.
        m_longestWall = m_longestCpu = 0;
        m_clock.start();
        m_lastWall = 0;
        m_lastCpu = ThreadCpuMs();
        m_timer.start();
    }
    // The closing tick counts the gap from the last firing up to stop().
    void stop() { m_timer.stop(); tick(); }
    double longestWall() const { return m_longestWall; }
    double longestCpu() const { return m_longestCpu; }

private:
    void tick()
    {
        const double wall = double(m_clock.nsecsElapsed()) / 1e6;
        const double cpu = ThreadCpuMs();
        // CPU is taken only with a new longest wall gap, so gaps of 1, 12 and 3 ms leave 12 ms and
        // that gap's CPU.
        if (wall - m_lastWall > m_longestWall) {
            m_longestWall = wall - m_lastWall;
            m_longestCpu = cpu - m_lastCpu;
        }
        m_lastWall = wall;
        m_lastCpu = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_lastWall = 0;
    double m_lastCpu = 0;
    double m_longestWall = 0;
    double m_longestCpu = 0;   // of the longest gap
};
