#include "meter/meter_connection.h"
#include "sim/memory_generator.h"
#include "sim/simulated_device.h"
#include "tests/meter/meter_test_support.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace sonavistor;
using namespace sonavistor::test;

namespace {

class Protocol : public ::testing::Test {
protected:
    void SetUp() override
    {
        meter = std::make_unique<MeterConnection>(&platform);
        settle();
    }
    void TearDown() override { meter.reset(); }
    void connect(const QString& path)
    {
        (void)path;
        ASSERT_TRUE(waitUntil([this] { return meter->link().Connected; }));
    }
    QString plugScenario(const MeterScenario& scenario)
    {
        const QString path = plugSimulatedMeter(platform, scenario);
        connect(path);
        return path;
    }
    static QByteArray datedRecords(const std::vector<std::pair<QString, int>>& days)
    {
        // Every record of a day carries the same stamp, so a day never runs
        // over into the next however many records it has.
        QByteArray memory;
        for (const auto& [date, count] : days) {
            const QByteArray record = makeRecord(QDateTime::fromString(date + "T08:00:00", Qt::ISODate),
                                                 std::vector<int>(60, 650));
            for (int i = 0; i < count; ++i)
                memory += record;
        }
        return memory;
    }

    FakeHidPlatform platform;
    std::unique_ptr<MeterConnection> meter;
};

}  // namespace

TEST_F(Protocol, FindsTheMeterAmongOtherDevices)
{
    platform.plug(keyboardSetup());
    settle();
    EXPECT_FALSE(meter->link().Connected);
    const QString path = platform.plug(meterSetup());
    connect(path);
    EXPECT_NE(meter->link().Device, nullptr);
    EXPECT_EQ(meter->DeviceList().size(), 2u);
    platform.unplug(path);
    ASSERT_TRUE(waitUntil([this] { return !meter->link().Connected; }));
    EXPECT_EQ(meter->link().Device, nullptr);
}

TEST_F(Protocol, LiveReadingsAreAnnouncedBeforePendingDrops)
{
    MeterScenario scenario;
    scenario.live = {{0x028C, 0x41}, {0x028C, 0x38}};
    plugScenario(scenario);
    std::vector<std::pair<int, bool>> seen;  // level, Pending while it was handled
    QObject::connect(meter.get(), &MeterConnection::liveReading, meter.get(),
                     [this, &seen](const LiveReading& reading) { seen.emplace_back(reading.level, meter->link().Pending); },
                     Qt::DirectConnection);
    EXPECT_EQ(awaitLevel(*meter), RequestResult::Answered);
    EXPECT_EQ(meter->link().LiveLevel, 652);
    EXPECT_EQ(meter->link().LiveStatus, 0x41);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(652, true));
    awaitLevel(*meter);
    EXPECT_EQ(meter->link().LiveStatus, 0x38);
    EXPECT_FALSE(meter->link().Pending);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(Protocol, RecordCountWithAndWithoutItsMark)
{
    const QString path = platform.plug(meterSetup(std::make_shared<FixedAnswers>(
        std::vector<QByteArray>{QByteArray::fromHex("ef00000555")})));
    connect(path);
    awaitCount(*meter);
    EXPECT_EQ(meter->link().RecordCount, 1365);
    EXPECT_EQ(meter->link().Reply[0], 0xEF);
}

TEST_F(Protocol, ShortAndLongRepliesAreTakenAsFarAsTheyGo)
{
    const QString path = platform.plug(meterSetup(std::make_shared<FixedAnswers>(
        std::vector<QByteArray>{QByteArray::fromHex("0301")})));
    connect(path);
    meter->link().Reply.fill(7);
    awaitLevel(*meter);
    EXPECT_EQ(meter->link().LiveLevel, 0x0301);
    EXPECT_EQ(meter->link().Reply[2], 7);  // only the bytes that came are taken
}

TEST_F(Protocol, DateIndexOfOneAndTwoBlocks)
{
    MeterScenario scenario;
    scenario.memory = datedRecords({{"2024-05-17", 1365}});
    plugScenario(scenario);
    awaitCount(*meter);
    ASSERT_EQ(meter->link().RecordCount, 1365);
    awaitDayList(*meter);
    EXPECT_EQ(meter->link().PageIndex, 64);  // one block, then the end marker
    EXPECT_EQ(meter->dateIndex().DateCount, 1);
    EXPECT_EQ(meter->dateIndex().Dates[0], 0x240517);

    MeterScenario two;
    two.memory = datedRecords({{"2024-05-17", 1365}, {"2024-05-18", 1}});
    platform.unplug(meter->link().Device->PnPInfo().DevicePath());
    ASSERT_TRUE(waitUntil([this] { return !meter->link().Connected; }));
    plugScenario(two);
    awaitCount(*meter);
    awaitDayList(*meter);
    EXPECT_EQ(meter->link().PageIndex, 128);
    ASSERT_EQ(meter->dateIndex().DateCount, 2);
    EXPECT_EQ(meter->dateIndex().Dates[1], 0x240518);
    EXPECT_EQ(meter->dateIndex().FirstRecord[1], 1366);  // its entry starts at byte 4,096
    EXPECT_EQ(dateIndexText(meter->dateIndex().Dates[1]), "2024/05/18");
}

TEST_F(Protocol, RepeatedDatesAndADateThatComesBack)
{
    MeterScenario scenario;
    scenario.memory = datedRecords({{"2024-05-17", 3}, {"2024-05-18", 2}, {"2024-05-17", 1}});
    plugScenario(scenario);
    awaitCount(*meter);
    awaitDayList(*meter);
    ASSERT_EQ(meter->dateIndex().DateCount, 3);
    EXPECT_EQ(meter->dateIndex().Dates[0], 0x240517);
    EXPECT_EQ(meter->dateIndex().Dates[1], 0x240518);
    EXPECT_EQ(meter->dateIndex().Dates[2], 0x240517);
    EXPECT_EQ(meter->dateIndex().FirstRecord[0], 1);
    EXPECT_EQ(meter->dateIndex().FirstRecord[1], 4);
    EXPECT_EQ(meter->dateIndex().FirstRecord[2], 6);
}

TEST_F(Protocol, MoreThan255RecordingDaysAreAllIndexed)
{
    std::vector<std::pair<QString, int>> days;
    const QDate start(2023, 1, 1);
    for (int d = 0; d < 300; ++d)
        days.emplace_back(start.addDays(d).toString(Qt::ISODate), 1);
    MeterScenario scenario;
    scenario.memory = datedRecords(days);
    plugScenario(scenario);
    awaitCount(*meter);
    awaitDayList(*meter);
    ASSERT_EQ(meter->dateIndex().DateCount, 300);
    EXPECT_EQ(meter->dateIndex().FirstRecord[299], 300);
}

TEST_F(Protocol, EndMarkerEndsTheDateAreaAndTheRecordRead)
{
    std::vector<QByteArray> answers(4, QByteArray(64, '\x24'));
    answers.push_back(QByteArray::fromHex("ffff"));
    const QString path = platform.plug(meterSetup(std::make_shared<FixedAnswers>(answers)));
    connect(path);
    meter->link().RecordCount = 5;
    awaitDayList(*meter);
    EXPECT_EQ(meter->link().PageIndex, 4);
    EXPECT_EQ(meter->memoryImage()[4 * 64], 0xFF);
    EXPECT_EQ(meter->memoryImage()[4 * 64 + 1], 0xFF);

    platform.unplug(path);
    ASSERT_TRUE(waitUntil([this] { return !meter->link().Connected; }));
    connect(platform.plug(meterSetup(std::make_shared<FixedAnswers>(std::vector<QByteArray>{QByteArray::fromHex("ffff")}))));
    awaitRecords(*meter, 1, 10);
    EXPECT_EQ(meter->link().PageIndex, 0);
    EXPECT_EQ(meter->link().EndPending, 0);
}

TEST_F(Protocol, RecordReadFillsTheImageFromItsStart)
{
    MeterScenario scenario;
    scenario.memory = datedRecords({{"2024-05-17", 5}, {"2024-05-18", 3}});
    plugScenario(scenario);
    awaitRecords(*meter, 6, 8);
    EXPECT_EQ(meter->link().PageIndex, 6);
    for (int i = 0; i < 3 * 128; ++i)
        ASSERT_EQ(meter->memoryImage()[i], static_cast<quint8>(scenario.memory[5 * 128 + i])) << i;
    const QByteArray sent = platform.written(meter->link().Device->PnPInfo().DevicePath()).last();
    EXPECT_EQ(sent.size(), 65);
    EXPECT_EQ(sent.mid(0, 10).toHex(), "00c40000000600000008");
}

TEST_F(Protocol, UnplugDuringABulkReadEndsItAndKeepsWhatCame)
{
    MeterScenario scenario;
    scenario.memory = datedRecords({{"2024-05-17", 100}});
    scenario.unplugAfterReports = 21;
    plugScenario(scenario);
    EXPECT_EQ(awaitRecords(*meter, 1, 100), RequestResult::MeterGone);
    EXPECT_FALSE(meter->link().Connected);
    // The report in flight when the meter vanished may or may not have made it.
    EXPECT_GE(meter->link().PageIndex, 20);
    EXPECT_LE(meter->link().PageIndex, 21);
    EXPECT_EQ(meter->memoryImage()[18 * 64 + 2], static_cast<quint8>(scenario.memory[9 * 128 + 2]));
}

TEST_F(Protocol, AnotherDeviceDuringAWaitKeepsTheMeterConnected)
{
    MeterScenario scenario;
    scenario.memory = datedRecords({{"2024-05-17", 2}});
    scenario.reportDelayMs = 200;
    plugScenario(scenario);
    meter->link().RecordCount = 99;
    bool plugged = false;
    once(meter.get(), [this] { return meter->link().Pending; }, [&] {
        platform.plug(keyboardSetup());
        plugged = true;
    });
    awaitCount(*meter);  // still answered: a fresh object reads on
    EXPECT_TRUE(plugged);
    ASSERT_TRUE(waitUntil([this] { return meter->DeviceList().size() == 2; }));
    EXPECT_TRUE(meter->link().Connected);
}

TEST_F(Protocol, AWriteThatFailsEndsTheRequestAtOnce)
{
    FakeDeviceSetup setup = meterSetup();
    setup.failWrites = true;
    connect(platform.plug(setup));
    EXPECT_EQ(awaitLevel(*meter), RequestResult::WriteFailed);
    EXPECT_EQ(awaitCount(*meter), RequestResult::WriteFailed);
    EXPECT_EQ(awaitDayList(*meter).result, RequestResult::WriteFailed);
    EXPECT_EQ(awaitRecords(*meter, 1, 2), RequestResult::WriteFailed);
    EXPECT_EQ(awaitClock(*meter, {}), RequestResult::WriteFailed);
    EXPECT_FALSE(meter->link().Pending);
    EXPECT_TRUE(meter->link().Connected);
    EXPECT_EQ(meter->lastErrorCaption(), "WRITE USB ERROR!");
    EXPECT_EQ(meter->lastErrorText(), "write usb error");
}

TEST_F(Protocol, AnswersComeAfterTheCallOneRequestAtATimeAndOnlyWhileTheirContextLives)
{
    MeterScenario scenario;
    scenario.live = {{0x028C, 0x41}, {0x0300, 0x41}, {0x0320, 0x41}};
    plugScenario(scenario);
    std::vector<RequestResult> answers;
    EXPECT_TRUE(meter->readLevel(nullptr, [&answers](const MeterAnswer<LiveReading>& a) { answers.push_back(a.result); }));
    EXPECT_FALSE(meter->readRecordCount(nullptr,
                                        [&answers](const MeterAnswer<RecordCountReply>& a) { answers.push_back(a.result); }));
    EXPECT_TRUE(answers.empty());  // neither answer comes inside its call
    ASSERT_TRUE(waitUntil([&answers] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (std::vector<RequestResult>{RequestResult::Busy, RequestResult::Answered}));

    // The one who asked has gone: its answer is dropped, the next request is answered.
    auto context = std::make_unique<QObject>();
    bool dropped = true;
    meter->readLevel(context.get(), [&dropped](const MeterAnswer<LiveReading>&) { dropped = false; });
    context.reset();
    ASSERT_TRUE(waitUntil([this] { return !meter->requestInProgress(); }));
    EXPECT_EQ(awaitLevel(*meter).value.level, 0x0320);  // the dropped one had the second reading
    EXPECT_TRUE(dropped);
}

TEST_F(Protocol, StopWaitingEndsTheWaitingRequestOnly)
{
    // A meter that never answers.
    connect(platform.plug(meterSetup(std::make_shared<FixedAnswers>(std::vector<QByteArray>{}))));
    once(meter.get(), [this] { return meter->link().Pending; }, [this] { meter->cancel(); });
    EXPECT_EQ(awaitCount(*meter), RequestResult::Stopped);
    EXPECT_FALSE(meter->requestInProgress());
    meter->cancel();  // nothing waits: the next request is not affected
    once(meter.get(), [this] { return meter->link().Pending; }, [this] { meter->cancel(); });
    EXPECT_EQ(awaitLevel(*meter), RequestResult::Stopped);
}

#include "app/main_window.h"
#include "app/panel_status_bar.h"
#include "tests/support/program_folder_fixture.h"
#include "tests/support/scripted_messages.h"

#include <QTemporaryDir>

TEST(MainWindowMeter, StatusBarSaysWhetherTheMeterIsThere)
{
    ProgramFolder folder;
    QTemporaryDir locks;
    ScriptedMessages messages;
    FakeHidPlatform platform;
    MainWindow form({folder.path(), "sonavistor", locks.path(), &messages, nullptr, &platform});
    form.show();
    auto* bar = form.findChild<PanelStatusBar*>("StatusBar1");
    form.everySecond();
    EXPECT_EQ(bar->panelText(1), "Disconnect!");
    const QString path = platform.plug(meterSetup());
    ASSERT_TRUE(waitUntil([&form] { return form.meter().link().Connected; }));
    form.everySecond();
    EXPECT_EQ(bar->panelText(1), "Connect OK!");
    platform.unplug(path);
    ASSERT_TRUE(waitUntil([&form] { return !form.meter().link().Connected; }));
    form.everySecond();
    EXPECT_EQ(bar->panelText(1), "Disconnect!");
    messages.answer(Yes);
    form.close();
}

TEST_F(Protocol, ASilentMeterEndsABulkReadInsteadOfHangingIt)
{
    meter->setSilenceLimitMs(200);
    MeterScenario scenario;
    scenario.memory = datedRecords({{"2024-05-17", 10}});
    scenario.endMarker = false;
    plugScenario(scenario);
    // Everything came, only the end marker did not: the reads are whole.
    awaitCount(*meter);
    EXPECT_EQ(awaitDayList(*meter).result, RequestResult::Answered);
    EXPECT_EQ(meter->dateIndex().DateCount, 1);
    EXPECT_EQ(awaitRecords(*meter, 1, 10), RequestResult::Answered);
    EXPECT_EQ(meter->link().PageIndex, 20);

    // Silent halfway: cut short, with what came kept and counted.
    platform.unplug(meter->link().Device->PnPInfo().DevicePath());
    ASSERT_TRUE(waitUntil([this] { return !meter->link().Connected; }));
    scenario.silentAfterReports = 1 + 7;  // the count, then seven pages
    plugScenario(scenario);
    awaitCount(*meter);
    EXPECT_EQ(awaitRecords(*meter, 1, 10), RequestResult::NoAnswer);
    EXPECT_EQ(meter->link().PageIndex, 7);
    EXPECT_FALSE(meter->link().Pending);
    EXPECT_EQ(awaitDayList(*meter).result, RequestResult::NoAnswer);
    EXPECT_EQ(meter->link().PageIndex, 0);
}

TEST_F(Protocol, ASingleReplyThatNeverComesEndsAfterTheSilenceLimit)
{
    meter->setSilenceLimitMs(100);
    connect(platform.plug(meterSetup(std::make_shared<FixedAnswers>(std::vector<QByteArray>{}))));
    EXPECT_EQ(awaitCount(*meter), RequestResult::NoReply);
    EXPECT_EQ(awaitLevel(*meter), RequestResult::NoReply);
    EXPECT_EQ(awaitClock(*meter, {}), RequestResult::NoReply);
    EXPECT_FALSE(meter->link().Pending);
    EXPECT_FALSE(meter->requestInProgress());
    EXPECT_EQ(describe(RequestResult::NoReply), "the meter did not answer");
}

TEST_F(Protocol, TheDateReadKeepsItsCountThroughADeviceChange)
{
    meter->setSilenceLimitMs(300);
    MeterScenario scenario;
    scenario.memory = datedRecords({{"2024-05-17", 1400}, {"2024-05-18", 10}});
    scenario.endMarker = false;
    const QString path = plugScenario(scenario);
    awaitCount(*meter);
    ASSERT_EQ(meter->link().RecordCount, 1410);
    // Another device arrives once both blocks are in, while the read waits
    // for an end marker that never comes: the change clears the count.
    once(meter.get(), [&] { return platform.reportsDelivered(path) >= 1 + 128; },
         [this] { platform.plug(keyboardSetup()); });
    EXPECT_EQ(awaitDayList(*meter).result, RequestResult::Answered);
    EXPECT_EQ(meter->DeviceList().size(), 2u);
    EXPECT_EQ(meter->link().RecordCount, 1410);
    EXPECT_EQ(meter->dateIndex().DateCount, 2);
}

TEST_F(Protocol, AStoppedReadsLateReportsAreNotTheNextAnswer)
{
    MeterScenario scenario;
    scenario.memory = datedRecords({{"2024-05-17", 60}});
    scenario.reportDelayMs = 1;
    const QString path = plugScenario(scenario);
    once(meter.get(), [&] { return platform.reportsDelivered(path) >= 10; }, [this] { meter->cancel(); });
    EXPECT_EQ(awaitRecords(*meter, 1, 60), RequestResult::Stopped);
    EXPECT_EQ(awaitCount(*meter), RequestResult::Answered);
    EXPECT_EQ(meter->link().Reply[0], kCountMark);
    EXPECT_EQ(meter->link().RecordCount, 60);
}

TEST_F(Protocol, FFFFInsideARecordIsALevelNotTheEndMarker)
{
    std::vector<int> levels(60, 650);
    levels[28] = 0xFFFF;  // the first two bytes of the record's second half
    MeterScenario scenario;
    scenario.memory = makeRecord(QDateTime::fromString("2024-05-17T08:00:00", Qt::ISODate), levels);
    scenario.memory += scenario.memory;
    plugScenario(scenario);
    EXPECT_EQ(awaitRecords(*meter, 1, 2), RequestResult::Answered);
    EXPECT_EQ(meter->link().PageIndex, 4);
    EXPECT_EQ(meter->memoryImage()[64], 0xFF);
    EXPECT_EQ(meter->memoryImage()[3 * 64 + 8], 0x8A);  // the second record's first level, 650 = 0x028A
}
