#include "setup/clock_setting.h"

#include "meter/meter_connection.h"
#include "setup/meter_clock.h"

#include <memory>

namespace sonavistor {

namespace {

constexpr char kMeterInUse[] =
    "The meter's clock was not set: the meter is busy with a measurement or an import.\r"
    "Stop it, then press Apply again.";
constexpr char kNotSet[] = "The meter's clock was not set: %1.";

}  // namespace

std::optional<QString> setMeterClockFromPc(MeterConnection& meter, const QDateTime& now, QObject* context,
                                           std::function<void(const QString&)> done)
{
    if (!meter.connected())
        return QString();
    if (meter.inUse())
        return QString::fromLatin1(kMeterInUse);
    const auto bytes = setClockBytes(meterClockTime(now));
    // Held by the answer's handler: given back when it has run or been dropped.
    auto settingClock = std::make_shared<MeterReservation>(meter.reserve(MeterUse::SettingClock));
    meter.setClock(bytes, context, [settingClock, done = std::move(done)](RequestResult result) {
        settingClock->release();
        if (result == RequestResult::Answered || result == RequestResult::NoMeter)
            done(QString());
        else if (result == RequestResult::Busy)  // another request's answer would be taken for ours
            done(QString::fromLatin1(kMeterInUse));
        else
            done(QString::fromLatin1(kNotSet).arg(describe(result)));
    });
    return std::nullopt;
}

}  // namespace sonavistor
