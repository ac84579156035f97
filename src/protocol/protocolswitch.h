#pragma once

#include <functional>
#include <utility>

// Whether a protocol line is written right now. The user can switch the protocol off
// and on again during a run, so the switch is read afresh for every line.
class ProtocolSwitch
{
public:
    // noProtokoll returns the current state of the "protocol off" switch.
    ProtocolSwitch(bool batchMode, std::function<bool()> noProtokoll)
        : m_batchMode(batchMode), m_noProtokoll(std::move(noProtokoll))
    {
    }
    // A switch that never changes, for a run whose switch is known in advance.
    static ProtocolSwitch fixed(bool batchMode, bool noProtokoll)
    {
        return ProtocolSwitch(batchMode, [noProtokoll] { return noProtokoll; });
    }

    // The one rule: a line is written in batch mode or while the protocol is on.
    static bool isOn(bool batchMode, bool noProtokoll) { return batchMode || !noProtokoll; }

    bool isOn() const { return isOn(m_batchMode, noProtokoll()); }
    bool batchMode() const { return m_batchMode; }
    bool noProtokoll() const { return m_noProtokoll && m_noProtokoll(); }

private:
    bool m_batchMode;
    std::function<bool()> m_noProtokoll;
};
