// Interval figures, the outbox and the MQTT URL, without a broker.
#include "analysis/acoustic_figures.h"
#include "common/error.h"
#include "monitor/interval_summary.h"
#include "monitor/mqtt_settings.h"
#include "monitor/outbox.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sonavistor;

namespace {

qint64 at(const char* time)
{
    return *rowSeconds("2026/12/10", time);
}

QStringList payloads(const Outbox& box)
{
    QStringList out;
    for (const OutboxMessage& m : box.waiting())
        out << QString::fromUtf8(m.payload);
    return out;
}

}  // namespace

TEST(IntervalFigures, GroupByClockAndWeightingAsTheDayFileFiguresDo)
{
    IntervalAggregator aggregator(10, 1);
    std::vector<AcousticSample> samples;
    const auto add = [&](const char* time, double level, char weighting) {
        aggregator.add(at(time), level, weighting);
        samples.push_back({level, weighting, at(time)});
    };
    add("8:0:7", 60.0, 'A');
    add("8:0:9", 70.0, 'A');
    add("8:0:9", 80.0, 'C');  // the weighting changed within the interval
    add("8:0:10", 50.0, 'A');
    EXPECT_EQ(aggregator.nextEnd(), at("8:0:10"));
    EXPECT_TRUE(aggregator.closeUpTo(at("8:0:9")).empty());

    const std::vector<IntervalSummary> closed = aggregator.closeUpTo(at("8:0:10"));
    AcousticOptions options;
    options.intervalSeconds = 10;
    const AcousticFigures figures = computeAcousticFigures(samples, options);
    ASSERT_EQ(closed.size(), 2u);
    for (size_t i = 0; i < closed.size(); ++i) {
        EXPECT_EQ(closed[i].start, figures.intervals[i].start);
        EXPECT_EQ(closed[i].weighting, figures.intervals[i].weighting);
        EXPECT_EQ(closed[i].levels.count, figures.intervals[i].count);
        EXPECT_NEAR(closed[i].levels.leq, figures.intervals[i].leq, 1e-9);
    }
    EXPECT_DOUBLE_EQ(closed[0].levels.max, 70.0);
    EXPECT_DOUBLE_EQ(closed[0].levels.min, 60.0);
    EXPECT_DOUBLE_EQ(closed[0].coverage, 0.2);

    // A reading answered after its interval went out stays out of it.
    add("8:0:8", 99.0, 'A');
    const auto next = aggregator.closeUpTo(at("8:0:20"));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].levels.count, 1);
    EXPECT_DOUBLE_EQ(next[0].levels.max, 50.0);

    const QJsonObject json = QJsonDocument::fromJson(intervalJson(next[0])).object();
    EXPECT_TRUE(json["start"].toString().startsWith("2026-12-10T08:00:10"));
    EXPECT_TRUE(json["end"].toString().startsWith("2026-12-10T08:00:20"));
    EXPECT_EQ(json["start"].toString().size(), 25) << json["start"].toString().toStdString();  // +HH:MM, never Z
    for (const char* key : {"weighting", "count", "coverage", "leq", "lmax", "lmin", "l10", "l50", "l90"})
        EXPECT_TRUE(json.contains(key)) << key;
}

TEST(Outbox, KeepsWhatTheBrokerHasNotAcknowledgedAcrossARestartInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("box");
    {
        Outbox box(path, 100);
        box.open();
        for (int i = 1; i <= 4; ++i)
            box.add("t/sim/interval", "{\"n\":" + QByteArray::number(i) + "}");
        box.acknowledge(2);
        box.acknowledge(77);  // not ours
    }
    // A kill tears the last line; a damaged line is left out too.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("M 9 t/sim/interval {\"n\":9} 0badc0de\nM 10 t/sim/inter");
    file.close();

    Outbox box(path, 100);
    box.open();
    EXPECT_EQ(payloads(box), QStringList({"{\"n\":1}", "{\"n\":3}", "{\"n\":4}"}));
    EXPECT_EQ(box.waiting().front().topic, "t/sim/interval");
    const QStringList said = box.takeMessages();
    EXPECT_TRUE(said.join('\n').contains("2 damaged or torn lines")) << said.join('\n').toStdString();
    EXPECT_GT(box.add("t", "{\"n\":5}"), 4);  // ids go on from the file's

    for (const OutboxMessage& m : std::deque<OutboxMessage>(box.waiting()))
        box.acknowledge(m.id);
    EXPECT_EQ(QFile(path).size(), 0);  // nothing waits: emptied
}

TEST(Outbox, AFullOutboxDropsTheOldestAndSaysEachDropOnce)
{
    QTemporaryDir dir;
    Outbox box(dir.filePath("box"), 2);
    box.open();
    for (const char* start : {"08:00", "08:01", "08:02", "08:03"})
        box.add("t", QByteArray("{\"start\":\"2026-12-10T") + start + ":00+01:00\",\"weighting\":\"A\"}");
    const QStringList said = box.takeMessages();
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[0].contains("dropped the interval from 2026-12-10T08:00:00+01:00")) << said[0].toStdString();
    EXPECT_TRUE(said[1].contains("T08:01:00"));
    EXPECT_TRUE(box.takeMessages().isEmpty());

    Outbox again(dir.filePath("box"), 2);
    again.open();
    ASSERT_EQ(again.waiting().size(), 2u);
    EXPECT_TRUE(again.waiting().front().payload.contains("08:02"));
}

TEST(MqttUrl, TakesHostPortUserAndPrefixButNoPassword)
{
    MqttSettings s = parseMqttUrl("mqtt://logger@broker.local:1884/site/noise/");
    EXPECT_FALSE(s.tls);
    EXPECT_EQ(s.host, "broker.local");
    EXPECT_EQ(s.port, 1884);
    EXPECT_EQ(s.user, "logger");
    EXPECT_EQ(s.prefix, "site/noise");
    s = parseMqttUrl("mqtts://broker/sonavistor");
    EXPECT_TRUE(s.tls);
    EXPECT_EQ(s.port, 8883);
    EXPECT_FALSE(s.password.has_value());

    for (const char* bad : {"mqtt://user:secret@broker/p", "http://broker/p", "mqtt://broker", "mqtt:///p",
                            "mqtt://broker/a/#"})
        EXPECT_THROW(parseMqttUrl(bad), Error) << bad;
}
