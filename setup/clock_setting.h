#pragma once
// The set-clock step of the setup window: sets the meter's clock from the PC clock (UTC + 8 hours) with
// the set-clock request.

#include "meter/meter_reservation.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace sonavistor {

class MeterConnection;

// The busy marker while the set-clock request waits, so that neither a
// measurement nor an import starts its meter work in the middle of it.
inline constexpr qint16 kBusySettingClock = static_cast<qint16>(MeterUse::SettingClock);

// Sends the clock for the PC clock reading now. What the user is to be told
// (empty when there is nothing to say) is returned at once when nothing is
// sent: without a meter nothing is sent and nothing said; while a
// measurement or an import holds the meter the request is refused, since its
// answer would be taken for theirs. Otherwise nullopt is returned and done
// gets it from the event loop once the meter has answered (while context
// lives); the meter is reserved for the clock until then.
std::optional<QString> setMeterClockFromPc(MeterConnection& meter, const QDateTime& now, QObject* context,
                                           std::function<void(const QString&)> done);

}  // namespace sonavistor
