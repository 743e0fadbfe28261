#pragma once
// Who uses the meter: a measurement, an import, the clock setting. One user
// at a time holds a reservation taken from the connection; it is given back
// when the reservation goes, on every path.

#include <QtGlobal>

#include <memory>

namespace sonavistor {

// The busy marker's values while the meter is reserved (0 when it is not).
enum class MeterUse : qint16 {
    Measuring = 10,
    Importing = 30,
    SettingClock = 80,
};

class MeterReservation {
public:
    MeterReservation() = default;  // holds nothing
    ~MeterReservation() { release(); }
    MeterReservation(MeterReservation&& other) noexcept : marker_(std::move(other.marker_)), use_(other.use_) {}
    MeterReservation& operator=(MeterReservation&& other) noexcept
    {
        if (this != &other) {
            release();
            marker_ = std::move(other.marker_);
            use_ = other.use_;
        }
        return *this;
    }
    MeterReservation(const MeterReservation&) = delete;
    MeterReservation& operator=(const MeterReservation&) = delete;

    explicit operator bool() const { return marker_ != nullptr; }

    // Gives the meter back. Only this reservation's own marker is cleared:
    // one that is no longer there was not ours to clear.
    void release()
    {
        if (marker_ && *marker_ == static_cast<qint16>(use_))
            *marker_ = 0;
        marker_.reset();
    }

private:
    friend class MeterConnection;
    MeterReservation(std::shared_ptr<qint16> marker, MeterUse use) : marker_(std::move(marker)), use_(use)
    {
        *marker_ = static_cast<qint16>(use);
    }

    std::shared_ptr<qint16> marker_;
    MeterUse use_ = MeterUse::Measuring;
};

}  // namespace sonavistor
