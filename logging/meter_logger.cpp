#include "logging/meter_logger.h"

#include "common/error.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace sonavistor {

namespace {

QString stampText(const QDateTime& when)
{
    const ReadingRow row = liveReadingRow(when, 0, 0);
    return row.NDate + QLatin1Char(' ') + row.NTime;
}

}  // namespace

MeterLogger::MeterLogger(MeterConnection& meter, LevelLog& log, Clock clock, MeterLoggerOptions options)
    : meter_(meter), log_(log), clock_(std::move(clock)), options_(options)
{
    pace_.setSingleShot(true);
    pace_.setTimerType(Qt::PreciseTimer);
    connect(&pace_, &QTimer::timeout, this, &MeterLogger::tick);
    answerTimeout_.setSingleShot(true);
    connect(&answerTimeout_, &QTimer::timeout, this, [this] {
        timedOut_ = true;
        meter_.cancel();
    });
}

void MeterLogger::start()
{
    stopping_ = false;
    running_ = true;
    failure_.reset();
    readings_connection_ = connect(&meter_, &MeterConnection::liveReading, this, [this](const LiveReading& reading) {
        // Nothing may be thrown through the meter's report handling.
        try {
            record(reading.level, reading.status);
        } catch (const Error& e) {
            failure_ = e;
            stop();
        }
    });
    monotonic_.start();
    next_ = 0;
    // Whole-second paces run in the middle of the clock's seconds, so that
    // the readings' stamps step a second at a time.
    if (options_.intervalMs % 1000 == 0)
        next_ = (1500 - clock_().time().msec()) % 1000;
    scheduleAt(next_);
}

void MeterLogger::scheduleAt(qint64 ms)
{
    pace_.start(static_cast<int>(std::max<qint64>(0, ms - monotonic_.elapsed())));
}

void MeterLogger::stop()
{
    if (!running_ || stopping_)
        return;
    stopping_ = true;
    if (asking_) {
        meter_.cancel();  // its answer ends the logging
        return;
    }
    pace_.stop();
    // Not from inside the caller's own call: it may be a tick's handler.
    QTimer::singleShot(0, this, &MeterLogger::finish);
}

void MeterLogger::tick()
{
    if (stopping_)
        return finish();
    if (meterTakenByProgram && meterTakenByProgram()) {
        if (!paused_) {
            paused_ = true;
            beginGap(QStringLiteral("Sonavistor runs and has the meter; logging pauses until it closes"));
        }
        return tickDone();
    }
    paused_ = false;
    if (!meter_.connected()) {
        beginGap(QStringLiteral("no meter is connected; logging goes on when it is back"));
        return tickDone();
    }
    timedOut_ = false;
    asking_ = true;
    answerTimeout_.start(options_.answerTimeoutMs);
    meter_.readLevel(this, [this](const MeterAnswer<LiveReading>& answer) { onAnswer(answer.result); });
}

void MeterLogger::onAnswer(RequestResult result)
{
    asking_ = false;
    answerTimeout_.stop();
    if (result != RequestResult::Answered && !stopping_)
        beginGap(timedOut_ || result == RequestResult::NoReply
                     ? QStringLiteral("the meter does not answer; logging goes on when it does")
                     : describe(result) + QStringLiteral("; logging goes on when it is back"));
    tickDone();
}

void MeterLogger::tickDone()
{
    try {
        log_.maintain(monotonic_.elapsed());
    } catch (const Error& e) {
        failure_ = e;
        stopping_ = true;
    }
    for (const QString& message : log_.takeMessages())
        say(message);
    if (afterTick)
        afterTick();
    if (stopping_)
        return finish();
    // Ticks missed while a request ran are skipped, keeping the pace's phase.
    do
        next_ += options_.intervalMs;
    while (next_ < monotonic_.elapsed());
    scheduleAt(next_);
}

void MeterLogger::finish()
{
    if (!running_)
        return;
    pace_.stop();
    answerTimeout_.stop();
    disconnect(readings_connection_);
    try {
        log_.saveAll();
    } catch (const Error& e) {
        if (!failure_)
            failure_ = e;
    }
    for (const QString& message : log_.takeMessages())
        say(message);
    running_ = false;
    emit finished();
}

void MeterLogger::record(qint32 level, qint32 status)
{
    const QDateTime now = clock_();
    const ReadingRow row = liveReadingRow(now, level, status);
    log_.add(now.date(), row);
    ++readings_;
    if (onReading)
        onReading(row);
    if (inGap_) {
        inGap_ = false;
        say(lastReading_.isValid()
                ? QStringLiteral("readings again from %1, %2 s after the last one (%3)")
                      .arg(stampText(now))
                      .arg(lastReading_.secsTo(now))
                      .arg(stampText(lastReading_))
                : QStringLiteral("first reading at %1").arg(stampText(now)));
    }
    lastReading_ = now;
}

void MeterLogger::beginGap(const QString& why)
{
    if (inGap_)
        return;
    inGap_ = true;
    ++gaps_;
    say(QStringLiteral("no reading at %1: %2").arg(stampText(clock_()), why));
}

void MeterLogger::say(const QString& text)
{
    if (onMessage)
        onMessage(text);
}

}  // namespace sonavistor
