#include "meter/meter_connection.h"

#include <algorithm>
#include <tuple>

namespace sonavistor {

namespace {

constexpr char kWriteErrorCaption[] = "WRITE USB ERROR!";
constexpr char kWriteErrorText[] = "write usb error";

constexpr int kRecordsPerRead = 720;  // a day of two-minute records at the most
// A full record read gives a late end marker this long to come; the reports
// that still come meanwhile are stored as pages.
constexpr int kTrailingMs = 3000;
constexpr int kDateProgressMaximum = 262144;
// A meter at full speed sends a report every millisecond or so: the rest of
// a stopped read has come once it has been quiet for a while.
constexpr int kQuietMs = 100;
constexpr int kLongestQuietMs = 5000;

}  // namespace

MeterConnection::MeterConnection(HidPlatform* platform, QObject* parent)
    : QObject(parent), controller_(std::make_unique<THidDeviceController>(platform))
{
    // A new connection starts from a clean link.
    controller_->OnEnumerate = [this](THidDevice* device, int index) { return HidCtlEnumerate(device, index); };
    controller_->OnDeviceChange = [this] { HidCtlDeviceChange(); };
    connect(&silenceCheck_, &QTimer::timeout, this, &MeterConnection::onSilenceCheck);
    connect(&quietCheck_, &QTimer::timeout, this, &MeterConnection::onQuietCheck);
    trailing_.setSingleShot(true);
    connect(&trailing_, &QTimer::timeout, this, [this] { finish(outcome()); });
}

MeterConnection::~MeterConnection()
{
    // A request still running is nobody's any more: it goes unanswered.
    request_.reset();
    link_->Device = nullptr;
    link_->Connected = false;
    controller_.reset();
}

void MeterConnection::HidCtlDeviceChange()
{
    // No report may reach a device object that is about to go.
    link_->Device = nullptr;
    const std::vector<THidDevice*> held = std::move(deviceList_);
    deviceList_.clear();
    for (THidDevice* device : held)
        controller_->ReleaseDevice(device);
    controller_->OfferDevices();

    link_->Device = nullptr;
    link_->Connected = false;
    for (THidDevice* device : deviceList_) {
        const HidAttributes& a = device->Attributes();
        if (const MeterModel* model = findMeterModel(a.VendorID, a.ProductID)) {
            model_ = model;
            link_->Connected = true;
            link_->Device = device;  // with several meters the last one is used
            link_->RecordCount = 0;
        }
    }
    emit connectionChanged(link_->Connected);
    if (!request_ || request_->phase == Phase::Quieting)
        return;
    if (link_->Connected)
        attachSaveRead();  // the meter's device object may be a new one
    else if (request_->phase == Phase::Dates)
        finishDates(RequestResult::MeterGone);
    else
        finish(RequestResult::MeterGone);
}

bool MeterConnection::HidCtlEnumerate(THidDevice* device, int index)
{
    if (THidDevice* claimed = controller_->ClaimByIndex(index))
        deviceList_.push_back(claimed);
    (void)device;
    return true;
}

bool MeterConnection::WritetoDevice()
{
    THidDevice* device = link_->Device;
    if (!device)
        return false;
    int length = device->Caps().OutputReportByteLength;
    if (length <= 0 || length > static_cast<int>(link_->Command.size()))
        length = static_cast<int>(link_->Command.size());
    if (device->WriteReport(link_->Command.data(), length))
        return true;
    lastErrorCaption_ = QString::fromLatin1(kWriteErrorCaption);
    lastErrorText_ = QString::fromLatin1(kWriteErrorText);
    return false;
}

void MeterConnection::attachSaveRead()
{
    if (THidDevice* device = link_->Device) {
        device->setReportHandler([this](THidDevice* dev, quint8 id, const quint8* data, int size) {
            SaveRead(dev, id, data, size);
        });
    }
}

void MeterConnection::SaveRead(THidDevice*, quint8, const quint8* Data, int Size)
{
    lastReport_.restart();
    const int count = std::clamp(Size, 0, 64);  // only the first 64 data bytes count
    for (int i = 0; i < count; ++i)
        link_->Reply[static_cast<size_t>(i)] = Data[i];
    const auto& reply = link_->Reply;
    // The running request moves on after every report, also when a handler
    // of a live reading fails (its error goes on to the application's box).
    struct MoveOn {
        MeterConnection& meter;
        ~MoveOn()
        {
            if (meter.request_)
                meter.onReport();
        }
    } moveOn{*this};

    switch (link_->RequestKind) {
    case KindLive: {
        std::tie(link_->LiveLevel, link_->LiveStatus) = model_->decodeLive(reply.data());
        struct EndPending {
            MeterLinkData& link;
            ~EndPending() { link.Pending = false; }
        } endPending{*link_};
        // The reading is handled before the request is answered.
        emit liveReading(decodeLiveReading(link_->LiveLevel, link_->LiveStatus));
        break;
    }
    case KindCount:
        link_->RecordCount = model_->decodeCount(reply.data()).second;
        link_->Pending = false;
        break;
    case KindPages:
    case KindDates: {
        const int page = link_->PageIndex;
        const int pageSize = model_->reportSize();
        const bool inImage = page >= 0 && page < MemoryImageData::pageCount(pageSize);
        // In a record read the marker can only come where a record would start.
        const bool markerPlace = link_->RequestKind == KindDates || page % reportsPerRecord() == 0;
        if (markerPlace && model_->isEndMarker(reply.data())) {
            // The end marker: its two bytes go into the page, which is not counted.
            if (inImage) {
                image_[page * pageSize] = 0xFF;
                image_[page * pageSize + 1] = 0xFF;
            }
            link_->Pending = false;
            if (link_->RequestKind == KindPages) {
                link_->PagesLeft = 1;
                link_->EndPending = 0;
            } else {
                dateMarker_ = true;
            }
            break;
        }
        if (inImage) {
            for (int i = 0; i < pageSize; ++i)
                image_[page * pageSize + i] = reply[static_cast<size_t>(i)];
            ++link_->PageIndex;
        }
        link_->Pending = false;
        break;
    }
    default:
        link_->Pending = false;
        break;
    }
}

void MeterConnection::setCommand(const QByteArray& payload)
{
    link_->Command[0] = 0;
    const size_t n = std::min(static_cast<size_t>(payload.size()), link_->Command.size() - 1);
    std::copy_n(reinterpret_cast<const quint8*>(payload.constData()), n, link_->Command.begin() + 1);
}

RequestResult MeterConnection::outcome() const
{
    if (!link_->Connected)
        return RequestResult::MeterGone;
    return RequestResult::Answered;
}

template <typename T>
void MeterConnection::post(const Receiver& to, std::function<void(T)> done, T answer)
{
    if (!done || (to.any && !to.object))
        return;
    QObject* context = to.any ? to.object.data() : nullptr;
    // Queued also when the answer is known at once: a caller is never
    // re-entered from inside its own call, nor from inside a report handler.
    QMetaObject::invokeMethod(
        context ? context : this,
        [done = std::move(done), answer = std::move(answer)]() mutable { done(std::move(answer)); },
        Qt::QueuedConnection);
}

bool MeterConnection::launch(Request request, const std::function<void()>& refuse)
{
    if (request_) {
        refuse();
        return false;
    }
    request_ = std::move(request);
    if (quietBeforeNext_) {
        request_->phase = Phase::Quieting;
        link_->RequestKind = KindNone;
        quietFor_.start();
        quietCheck_.start(10);
        return true;
    }
    request_->start();
    return true;
}

void MeterConnection::onQuietCheck()
{
    if (link_->Connected && lastReport_.isValid() && lastReport_.elapsed() < kQuietMs &&
        quietFor_.elapsed() < kLongestQuietMs)
        return;
    quietCheck_.stop();
    quietBeforeNext_ = false;
    if (request_)
        request_->start();
}

void MeterConnection::finish(RequestResult result)
{
    silenceCheck_.stop();
    quietCheck_.stop();
    trailing_.stop();
    if (!request_)
        return;
    const std::function<void(RequestResult)> answer = std::move(request_->answer);
    request_.reset();
    answer(result);
}

bool MeterConnection::writeRequest()
{
    if (!link_->Connected || !link_->Device) {
        finish(RequestResult::NoMeter);
        return false;
    }
    link_->Pending = true;
    if (!WritetoDevice()) {
        // Nothing is on its way: the request ends here, not at the next unplug.
        link_->Pending = false;
        finish(RequestResult::WriteFailed);
        return false;
    }
    silence_.start();
    silenceCheck_.start(std::max(10, silenceLimitMs_ / 10));
    return true;
}

void MeterConnection::beginSingle(bool attachFirst)
{
    request_->phase = Phase::Single;
    if (attachFirst && link_->Connected)
        attachSaveRead();
    if (writeRequest())
        attachSaveRead();
}

void MeterConnection::onSilenceCheck()
{
    if (!request_ || silence_.elapsed() < silenceLimitMs_)
        return;
    // A reply that comes later finds nothing waiting for it.
    link_->Pending = false;
    switch (request_->phase) {
    case Phase::Single:
        finish(RequestResult::NoReply);
        break;
    case Phase::Records:
        // Silent: done when every record asked for is in, else cut short.
        finish(link_->PageIndex >= request_->expectedPages ? RequestResult::Answered : RequestResult::NoAnswer);
        break;
    case Phase::Dates:
        finishDates(link_->PageIndex >= request_->expectedPages ? RequestResult::Answered : RequestResult::NoAnswer);
        break;
    case Phase::Quieting:
    case Phase::Trailing:
        break;
    }
}

void MeterConnection::onReport()
{
    Request& request = *request_;
    switch (request.phase) {
    case Phase::Quieting:
        break;
    case Phase::Single:
        finish(outcome());
        break;
    case Phase::Records:
        silence_.start();
        if (link_->EndPending == 0) {  // the end marker
            finish(outcome());
        } else if (--link_->PagesLeft <= 0) {
            silenceCheck_.stop();
            request.phase = Phase::Trailing;
            trailing_.start(kTrailingMs);
        } else {
            link_->Pending = true;
            if (request.progress)
                request.progress->setPosition(link_->PageIndex + 1);
        }
        break;
    case Phase::Trailing:
        if (link_->EndPending == 0)
            finish(outcome());
        break;
    case Phase::Dates:
        silence_.start();
        if (dateMarker_ || --request.pagesLeft <= 0) {
            finishDates(outcome());
        } else {
            link_->Pending = true;
            if (request.progress)
                request.progress->setPosition(request.progress->position() + 1);
        }
        break;
    }
}

void MeterConnection::cancel()
{
    if (!request_)
        return;
    const bool sent = request_->phase != Phase::Quieting;
    // What the meter still sends for the stopped request is nobody's answer:
    // it is neither decoded nor taken for the next request's.
    link_->RequestKind = KindNone;
    link_->Pending = false;
    quietBeforeNext_ = quietBeforeNext_ || sent;
    const RequestResult result = link_->Connected ? RequestResult::Stopped : RequestResult::MeterGone;
    if (request_->phase == Phase::Dates)
        finishDates(result);
    else
        finish(result);
}

void MeterConnection::endLiveReadings()
{
    if (link_->RequestKind == KindLive)
        link_->RequestKind = KindNone;
}

MeterReservation MeterConnection::reserve(MeterUse use)
{
    if (inUse())
        return {};
    return MeterReservation(std::shared_ptr<qint16>(link_, &link_->Busy), use);
}

bool MeterConnection::readLevel(QObject* context, AnswerHandler<LiveReading> done)
{
    Request request;
    request.start = [this] {
        setCommand(model_->encode(MeterCommand::Live));
        link_->RequestKind = KindLive;
        beginSingle(false);
    };
    request.answer = [this, to = Receiver(context), done](RequestResult result) {
        MeterAnswer<LiveReading> answer{result, {}};
        if (answer.answered())
            answer.value = decodeLiveReading(link_->LiveLevel, link_->LiveStatus);
        post(to, done, answer);
    };
    return launch(std::move(request), [&] { post(Receiver(context), done, MeterAnswer<LiveReading>{RequestResult::Busy, {}}); });
}

bool MeterConnection::readRecordCount(QObject* context, AnswerHandler<RecordCountReply> done)
{
    Request request;
    request.start = [this] {
        setCommand(model_->encode(MeterCommand::Count));
        link_->RequestKind = KindCount;
        // The count request attaches its handler first, then writes.
        beginSingle(true);
    };
    request.answer = [this, to = Receiver(context), done](RequestResult result) {
        MeterAnswer<RecordCountReply> answer{result, {}};
        if (answer.answered())
            answer.value = {model_->decodeCount(link_->Reply.data()).first == model_->countMark(), link_->RecordCount};
        post(to, done, answer);
    };
    return launch(std::move(request),
           [&] { post(Receiver(context), done, MeterAnswer<RecordCountReply>{RequestResult::Busy, {}}); });
}

bool MeterConnection::setClock(const std::array<quint8, 6>& bcd, QObject* context, ResultHandler done)
{
    Request request;
    request.start = [this, bcd] {
        setCommand(model_->encodeClock(bcd));
        // The answer is neither a reading nor a page, whatever came before.
        link_->RequestKind = KindNone;
        beginSingle(false);
    };
    request.answer = [this, to = Receiver(context), done](RequestResult result) { post(to, done, result); };
    return launch(std::move(request), [&] { post(Receiver(context), done, RequestResult::Busy); });
}

bool MeterConnection::readRecords(qint32 first, qint32 last, Progress* progress, QObject* context,
                                  AnswerHandler<RecordTransfer> done)
{
    Request request;
    request.progress = progress;
    request.start = [this, first, last] {
        setCommand(model_->encodeRecords(static_cast<quint32>(first), static_cast<quint32>(last)));
        const qint64 records = std::clamp<qint64>(qint64(last) - first + 1, 0, kRecordsPerRead);
        beginRecords(static_cast<int>(reportsPerRecord() * records));
    };
    request.answer = [this, to = Receiver(context), done](RequestResult result) {
        MeterAnswer<RecordTransfer> answer{result, {}};
        if (result != RequestResult::NoMeter && result != RequestResult::WriteFailed) {
            // Only what this transfer stored: the image beyond it holds an
            // earlier transfer's bytes.
            const int pageSize = model_->reportSize();
            const int pages = std::clamp(link_->PageIndex, 0, MemoryImageData::pageCount(pageSize));
            answer.value.records = pages / reportsPerRecord();
            answer.value.bytes.assign(image_.m.begin(), image_.m.begin() + static_cast<qsizetype>(pages) * pageSize);
        }
        post(to, done, std::move(answer));
    };
    return launch(std::move(request), [&] { post(Receiver(context), done, MeterAnswer<RecordTransfer>{RequestResult::Busy, {}}); });
}

void MeterConnection::beginRecords(int expectedPages)
{
    Request& request = *request_;
    request.phase = Phase::Records;
    request.expectedPages = expectedPages;
    link_->EndPending = 1;
    link_->RequestKind = KindPages;
    link_->PageIndex = 0;
    const int recordPages = kRecordsPerRead * reportsPerRecord();
    link_->PagesLeft = recordPages;
    Progress* progress = request.progress;
    if (!writeRequest())
        return;
    if (progress) {
        progress->setMaximum(recordPages * 32 + 10);
        progress->setPosition(1);
    }
    attachSaveRead();
}

bool MeterConnection::readDayList(Progress* progress, QObject* context, AnswerHandler<MeterDays> done)
{
    Request request;
    request.progress = progress;
    request.start = [this] { beginDates(); };
    // The list is of the records counted before the read began.
    const qint32 recordCount = link_->RecordCount;
    request.answer = [this, to = Receiver(context), done, recordCount](RequestResult result) {
        MeterAnswer<MeterDays> answer{result, {}};
        MeterDays& list = answer.value;
        list.recordCount = recordCount;
        const DateLayout dates = model_->dateLayout();
        list.reportsExpected = ((list.recordCount + dates.entriesPerBlock - 1) / dates.entriesPerBlock) *
                               (dates.blockBytes / model_->reportSize());
        if (result != RequestResult::NoMeter && result != RequestResult::WriteFailed) {
            list.reportsReceived = link_->PageIndex;
            list.days.reserve(static_cast<size_t>(index_.DateCount));
            for (qint32 i = 0; i < index_.DateCount; ++i)
                list.days.push_back({index_.Dates[static_cast<size_t>(i)], index_.FirstRecord[static_cast<size_t>(i)]});
        }
        post(to, done, std::move(answer));
    };
    return launch(std::move(request), [&] { post(Receiver(context), done, MeterAnswer<MeterDays>{RequestResult::Busy, {}}); });
}

void MeterConnection::beginDates()
{
    Request& request = *request_;
    request.phase = Phase::Dates;
    setCommand(model_->encode(MeterCommand::Dates));
    link_->RequestKind = KindDates;
    link_->PageIndex = 0;
    dateMarker_ = false;
    const DateLayout dates = model_->dateLayout();
    const int pagesPerBlock = dates.blockBytes / model_->reportSize();
    // A device change during the read clears RecordCount; the index is of
    // the records counted before it began.
    request.dateRecordCount = link_->RecordCount;
    // The reports that carry the dates of every record.
    request.expectedPages =
        std::clamp((request.dateRecordCount + dates.entriesPerBlock - 1) / dates.entriesPerBlock, 1, dates.maxBlocks) *
        pagesPerBlock;
    request.pagesLeft = dates.maxBlocks * pagesPerBlock;
    Progress* progress = request.progress;
    if (progress) {
        progress->setPosition(0);
        progress->setMaximum(kDateProgressMaximum);
    }
    if (!writeRequest())
        return;
    if (progress)
        progress->setPosition(1);
    attachSaveRead();
}

void MeterConnection::finishDates(RequestResult result)
{
    // The index is built from what the image holds, also after an unplug.
    buildDateIndex(image_, request_->dateRecordCount, index_, model_->dateLayout());
    if (link_->Connected)
        link_->RecordCount = request_->dateRecordCount;
    if (request_->progress)
        request_->progress->setPosition(kDateProgressMaximum);
    finish(result);
}

}  // namespace sonavistor
