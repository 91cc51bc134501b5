#pragma once
// One reading as the measurement engine takes it, for a driver test on a virtual clock: start,
// wait the measuring delay in the engine's steps (so that the wait ends within a step of the
// operator's stop, as the engine's does), read.

#include "platform/eventwait.h"
#include "sensors/sensor.h"

inline CColor engineReading(CSensor& sensor)
{
    sensor.startMeasure();
    for (int waited = 0; waited < sensor.measureDelay && !sensor.stopRequested(); waited += platform::kStopPollMs)
        platform::delay(platform::kStopPollMs);
    return sensor.GetColor();
}
