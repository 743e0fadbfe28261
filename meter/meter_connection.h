#pragma once
// The meter link: finds the meter among the HID devices, and makes every
// request to it. A request returns at once; its answer (the outcome and the
// value together) comes later from the event loop, to a callback that runs
// only while its context object lives. One request runs at a time: a second
// one is answered Busy. cancel() ends the running one, which is answered
// Stopped. The silence limits are timers; nothing here waits in a nested
// event loop. MeterLink, MemoryImage and DateIndex are this class's own state
// (link(), memoryImage() and dateIndex() let tests look in). Live readings
// reach the windows and the command-line tool also by the liveReading
// signal. Used by the main window and, without any window, by the
// command-line tool.

#include "common/progress.h"
#include "meter/hid_device_controller.h"
#include "meter/live_reading.h"
#include "meter/meter_answers.h"
#include "meter/meter_link.h"
#include "meter/meter_memory.h"
#include "meter/meter_model.h"
#include "meter/models/usb_logger/usb_logger_model.h"
#include "meter/meter_reservation.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sonavistor {

// The first model's ids and command bytes, by their protocol names.
inline constexpr quint16 kMeterVendorId = UsbLoggerModel::kVendorId;
inline constexpr quint16 kMeterProductId = UsbLoggerModel::kProductId;
inline constexpr quint8 ReadLevel = UsbLoggerModel::kReadLevel;
inline constexpr quint8 ReadCount = UsbLoggerModel::kReadCount;
inline constexpr quint8 ReadDates = UsbLoggerModel::kReadDates;
inline constexpr quint8 ReadRecords = UsbLoggerModel::kReadRecords;
inline constexpr quint8 SetClock = UsbLoggerModel::kSetClock;
inline constexpr quint8 kCountMark = UsbLoggerModel::kCountMark;  // first byte of a record-count reply

// Where a request's answer goes.
template <typename T>
using AnswerHandler = std::function<void(MeterAnswer<T>)>;
using ResultHandler = std::function<void(RequestResult)>;

class MeterConnection : public QObject {
    Q_OBJECT
public:
    explicit MeterConnection(HidPlatform* platform, QObject* parent = nullptr);
    ~MeterConnection() override;

    THidDeviceController& HidCtl() { return *controller_; }
    const std::vector<THidDevice*>& DeviceList() const { return deviceList_; }

    // Device-change handling: release, offer and claim again, find the meter.
    void HidCtlDeviceChange();
    bool HidCtlEnumerate(THidDevice* device, int index);

    // A meter is connected.
    bool connected() const { return link_->Connected; }
    // The model of the meter connected last (the first model before any).
    const MeterModel& model() const { return *model_; }
    // The meter's device while one is connected.
    THidDevice* meterDevice() const { return link_->Device; }

    // ---- who uses the meter
    // The meter is reserved by a measurement, an import or the clock setting.
    bool inUse() const { return link_->Busy != 0; }
    // Reserves the meter for `use`; an empty reservation when it is in use already.
    MeterReservation reserve(MeterUse use);

    // ---- requests
    // Each starts at once and answers through `done`, from the event loop,
    // never before it returns and never after `context` is gone. A progress
    // given to a bulk read must live until its answer. Each returns whether
    // it started: false when another request runs (it is answered Busy).

    // One live reading (0xB3). liveReading is emitted as the reply is
    // handled, before the answer.
    bool readLevel(QObject* context, AnswerHandler<LiveReading> done);
    // The record count (0xB5). It is kept for the date list (recordCount())
    // until a device change.
    bool readRecordCount(QObject* context, AnswerHandler<RecordCountReply> done);
    // The count of the last record-count request; 0 when none has been made
    // since the last device change or forgetRecordCount().
    qint32 recordCount() const { return link_->RecordCount; }
    void forgetRecordCount() { link_->RecordCount = 0; }
    // The recording days of the recordCount() records: the date area (0xB4)
    // into MemoryImage and the DateIndex built from it, also when the read
    // ends early. A read cut short still lists the days of what came.
    bool readDayList(Progress* progress, QObject* context, AnswerHandler<MeterDays> done);
    // Records first..last (1-based) into MemoryImage from its start (0xC4
    // and the page read). Within a record read the end marker counts only at
    // the start of a record: the second half of a record may begin with
    // FF FF (a level of 6553.5 dB), the first half of a real record does not
    // (its bytes 0 and 1 are followed by the BCD stamp; a record that still
    // began FF FF would end the read early, and too few records fail the
    // import attempt).
    bool readRecords(qint32 first, qint32 last, Progress* progress, QObject* context,
                     AnswerHandler<RecordTransfer> done);
    // Sets the meter's clock (0x7C) from six packed BCD bytes: second, minute,
    // hour, day, month, year. Any reply answers it.
    bool setClock(const std::array<quint8, 6>& bcd, QObject* context, ResultHandler done);

    // Live replies from now on are not decoded: a live reading on its way
    // only ends its request ("Stop Measure", the setup window's creation). A
    // bulk read in progress keeps its decoding.
    void endLiveReadings();
    // Ends the running request, which is answered Stopped (MeterGone when the
    // meter has gone meanwhile). The next request first lets the rest of the
    // stopped one's answer pass.
    void cancel();
    // A request has started and its answer has not been given yet.
    bool requestInProgress() const { return request_.has_value(); }

    // A bulk read ends when no report has come for this long: a meter at
    // full speed sends one every millisecond or so. The read counts as done
    // when everything asked for had arrived (the end marker alone was
    // missing), else it is answered NoAnswer. A single-reply request (count,
    // live level, clock) that hears nothing for as long is answered NoReply.
    void setSilenceLimitMs(int ms) { silenceLimitMs_ = ms; }
    int silenceLimitMs() const { return silenceLimitMs_; }

    // ---- the connection's buffers, for tests
    MeterLinkData& link() { return *link_; }
    const MeterLinkData& link() const { return *link_; }
    MemoryImageData& memoryImage() { return image_; }
    const DateIndexData& dateIndex() const { return index_; }
    DateIndexData& dateIndex() { return index_; }

    // ---- the protocol's own steps, for the requests above and for tests
    // Sends Command to the meter. False when there is no meter or the write failed.
    bool WritetoDevice();
    // The report handler of the meter device.
    void SaveRead(THidDevice* HidDev, quint8 ReportID, const quint8* Data, int Size);
    // Attaches SaveRead to the meter device (starts its reading thread).
    void attachSaveRead();

    // The caption and text of the last failure ("WRITE USB ERROR!", "write usb error").
    const QString& lastErrorCaption() const { return lastErrorCaption_; }
    const QString& lastErrorText() const { return lastErrorText_; }

signals:
    // After every device change, with the meter found or not.
    void connectionChanged(bool connected);
    // A live reading has come. Emitted inside SaveRead, before the request
    // is answered.
    void liveReading(const sonavistor::LiveReading& reading);

private:
    enum class Phase {
        Quieting,  // waiting for the rest of a stopped request to pass
        Single,    // a single-reply request, waiting for its reply
        Records,   // a record read, waiting for its pages
        Trailing,  // a record read with every page in, giving the end marker its chance
        Dates,     // a date-area read, waiting for its pages
    };
    struct Request {
        Phase phase = Phase::Quieting;
        std::function<void()> start;                // writes the command once the meter is quiet
        std::function<void(RequestResult)> answer;  // builds the answer and posts it
        Progress* progress = nullptr;
        int expectedPages = 0;  // the reports that carry everything asked for
        int pagesLeft = 0;      // a date read: reports until the whole area has come
        qint32 dateRecordCount = 0;
    };

    // Who gets an answer: a context object, or none (the connection posts it).
    struct Receiver {
        explicit Receiver(QObject* context) : object(context), any(context != nullptr) {}
        QPointer<QObject> object;
        bool any;
    };
    // Posts done(answer) to the event loop, in the receiver's thread; dropped
    // when its context is gone by then.
    template <typename T>
    void post(const Receiver& to, std::function<void(T)> done, T answer);
    // Starts `request`, after any quiet period a stopped one needs; answers
    // Busy (through refuse) when another runs.
    bool launch(Request request, const std::function<void()>& refuse);
    // The request ends now with `result`: its answer goes out, the timers stop.
    void finish(RequestResult result);
    // Writes Command for the running request; false (and the request
    // answered) when there is no meter or the write fails.
    bool writeRequest();
    void beginSingle(bool attachFirst);
    void beginRecords(int expectedPages);
    void beginDates();
    // A report was handled by SaveRead while a request ran.
    void onReport();
    void onSilenceCheck();
    void onQuietCheck();
    // Builds the date index from what the image holds and ends the date read.
    void finishDates(RequestResult result);
    RequestResult outcome() const;

    // Fills Command with the model's payload after the report id.
    void setCommand(const QByteArray& payload);
    // The input reports that carry one record of the meter's model.
    int reportsPerRecord() const { return std::max(1, model_->recordLayout().bytes / model_->reportSize()); }

    // Shared with the reservations, which may outlive the connection.
    std::shared_ptr<MeterLinkData> link_ = std::make_shared<MeterLinkData>();
    MemoryImageData image_;
    DateIndexData index_;
    std::unique_ptr<THidDeviceController> controller_;
    const MeterModel* model_ = &defaultMeterModel();
    std::vector<THidDevice*> deviceList_;
    QString lastErrorCaption_;
    QString lastErrorText_;
    std::optional<Request> request_;
    bool dateMarker_ = false;  // the end marker ended the date read
    bool quietBeforeNext_ = false;
    QElapsedTimer lastReport_;  // since the last input report
    QElapsedTimer silence_;     // since the request's write or its last report
    QElapsedTimer quietFor_;    // since a quiet period began
    QTimer silenceCheck_;       // looks at silence_ while a request waits
    QTimer quietCheck_;
    QTimer trailing_;           // the end marker's chance after a full record read
    int silenceLimitMs_ = 2000;
};

}  // namespace sonavistor
