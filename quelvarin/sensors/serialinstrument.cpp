#include "sensors/serialinstrument.h"

#include "appcore/imessagebox.h"
#include "sensors/sensor.h"

#include <cmath>

bool openInstrumentPort(platform::SerialLine& port, const platform::SerialConfig& config, const QString& failText,
                        const QString& title)
{
    port.setPortName(CSensor::lastPortName());
    if (!port.open()) {
        IMessageBox::ask(title, failText.arg(port.portName()));
        return false;
    }
    port.setConfig(config);
    return true;
}

bool readFiniteFloat(const QByteArray& field, float* out)
{
    bool ok = false;
    const float v = field.trimmed().toFloat(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}
