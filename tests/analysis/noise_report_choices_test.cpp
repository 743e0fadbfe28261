// The Noise Report dialog's choices: its typed fields, and how they are kept
// in the settings file between runs.
#include "common/settings_file.h"
#include "data_view/noise_report_choices.h"
#include "tests/support/file_bytes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sonavistor;
using namespace sonavistor::test;

TEST(NoiseReportFields, LevelsUnitsAndStandardsAsTyped)
{
    EXPECT_TRUE(typedLevel(QStringLiteral("  ")).valid);
    EXPECT_EQ(typedLevel(QStringLiteral("  ")).level, std::nullopt);
    EXPECT_EQ(typedLevel(QStringLiteral("55")).level, 55.0);
    EXPECT_EQ(typedLevel(QStringLiteral("52,5")).level, 52.5);
    EXPECT_EQ(typedLevel(QStringLiteral("45 dB")).level, 45.0);
    EXPECT_EQ(typedLevel(QStringLiteral("0")).level, 0.0);
    EXPECT_EQ(typedLevel(QStringLiteral("200")).level, 200.0);
    for (const char* bad : {"200.1", "-1", "loud", "5,5,5", "inf", "nan", "dB"})
        EXPECT_FALSE(typedLevel(QLatin1String(bad)).valid) << bad;

    EXPECT_EQ(withUnit(QStringLiteral(" 4 "), QStringLiteral(" m")), "4 m");
    EXPECT_EQ(withUnit(QStringLiteral("94.0"), QStringLiteral(" dB")), "94.0 dB");  // the digits as typed
    EXPECT_EQ(withUnit(QStringLiteral("4 m"), QStringLiteral(" m")), "4 m");
    EXPECT_EQ(withUnit(QStringLiteral("first floor"), QStringLiteral(" m")), "first floor");
    EXPECT_EQ(withUnit(QString(), QStringLiteral(" m")), "");

    EXPECT_EQ(typedStandards(QStringLiteral(" ISO 1996-2; ISO 9613-2,, ")),
              QStringList({"ISO 1996-2", "ISO 9613-2"}));
}

TEST(NoiseReportSettings, KeptBesideTheOtherSectionsWithTheRemarksLineBreaks)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    ASSERT_TRUE(putFileBytes(ini, "[Company]\nName=Acme\n"));
    NoiseReportChoices c;
    c.details.site = QStringLiteral("Mühlweg 3");
    c.details.remarks = QStringLiteral("Dog barking at 02:10\nRoad works\r\nall week");
    c.details.limitLmax = 72.5;
    c.details.limitsSource = QStringLiteral("Permit 7 = \"night\"");
    c.details.standards = QStringList{QStringLiteral("ISO 1996-2")};
    c.minCoverage = 0.8;
    c.nightLmax = 63.5;
    writeNoiseReportChoices(ini, c);

    const NoiseReportChoices back = readNoiseReportChoices(ini);
    EXPECT_EQ(back.details.site, c.details.site);
    EXPECT_EQ(back.details.remarks, c.details.remarks);
    EXPECT_EQ(back.details.limitLmax, 72.5);
    EXPECT_EQ(back.details.limitsSource, c.details.limitsSource);
    EXPECT_EQ(back.details.standards, c.details.standards);
    EXPECT_DOUBLE_EQ(back.minCoverage, 0.8);
    EXPECT_DOUBLE_EQ(back.nightLmax, 63.5);
    EXPECT_EQ(readSettingsValue(ini, "Company", "Name"), "Acme");
}

TEST(NoiseReportSettings, DamagedValuesAreLeftEmptyOneByOne)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    ASSERT_TRUE(putFileBytes(ini, "[NoiseReport]\n"
                                  "Details={\"site\":\"Kept\",\"height\":[4],\"position\":\"roof\",\"colour\":1,"
                                  "\"limits\":{\"lden\":\"loud\",\"lnight\":50,\"lmin\":1}}\n"
                                  "MinCoverage=most\n"
                                  "NightLmax=250\n"));
    NoiseReportChoices c = readNoiseReportChoices(ini);
    EXPECT_EQ(c.details.site, "Kept");
    EXPECT_EQ(c.details.height, "");
    EXPECT_EQ(c.details.position, "");
    EXPECT_EQ(c.details.limitLden, std::nullopt);
    EXPECT_EQ(c.details.limitLnight, 50.0);
    EXPECT_DOUBLE_EQ(c.minCoverage, 0.75);  // the defaults
    EXPECT_DOUBLE_EQ(c.nightLmax, 60);

    // JSON cut short holds no field at all; a missing file none either.
    ASSERT_TRUE(putFileBytes(ini, "[NoiseReport]\nDetails={\"site\":\"Lost\",\"meter\":\"X\"\n"));
    EXPECT_EQ(readNoiseReportChoices(ini).details.site, "");
    EXPECT_EQ(readNoiseReportChoices(dir.filePath(QStringLiteral("none.ini"))).details.site, "");
}
