#include "data_view/noise_report_choices.h"

#include "analysis/general_number.h"
#include "common/settings_file.h"

#include <QRegularExpression>

#include <cmath>

namespace sonavistor {

namespace {

// The settings file's section and keys. The details are kept as one JSON
// text, the form of a --details file: it escapes the line breaks a remark
// may hold, which a settings line cannot.
constexpr char kSection[] = "NoiseReport";
constexpr char kDetailsKey[] = "Details";
constexpr char kMinCoverageKey[] = "MinCoverage";  // percent
constexpr char kNightLmaxKey[] = "NightLmax";      // dB

// A plain number with "." or "," as its decimal point.
std::optional<double> typedNumber(const QString& text)
{
    QString t = text.trimmed();
    if (t.count(QLatin1Char(',')) == 1 && !t.contains(QLatin1Char('.')))
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

// A stored number within [low, high], else nothing.
std::optional<double> storedNumber(const QString& iniPath, const char* key, double low, double high)
{
    const std::optional<double> value = typedNumber(readSettingsValue(iniPath, kSection, key));
    return value && *value >= low && *value <= high ? value : std::nullopt;
}

}  // namespace

NoiseReportChoices readNoiseReportChoices(const QString& iniPath)
{
    NoiseReportChoices c;
    c.details = salvageNoiseReportDetails(readSettingsValue(iniPath, kSection, kDetailsKey).toUtf8());
    if (const auto percent = storedNumber(iniPath, kMinCoverageKey, 0, 100))
        c.minCoverage = *percent / 100;
    if (const auto level = storedNumber(iniPath, kNightLmaxKey, 0, 200))
        c.nightLmax = *level;
    return c;
}

void writeNoiseReportChoices(const QString& iniPath, const NoiseReportChoices& c)
{
    const auto keep = [&iniPath](const char* key, const QString& value) {
        if (readSettingsValue(iniPath, kSection, key) != value)
            writeSettingsValue(iniPath, kSection, key, value);
    };
    keep(kDetailsKey, QString::fromUtf8(noiseReportDetailsJson(c.details)));
    keep(kMinCoverageKey, generalNumber(100 * c.minCoverage));
    keep(kNightLmaxKey, generalNumber(c.nightLmax));
}

TypedLevel typedLevel(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    if (t.endsWith(QLatin1String("dB"), Qt::CaseInsensitive))
        t.chop(2);
    const std::optional<double> level = typedNumber(t);
    if (!level || *level < 0 || *level > 200)
        return {false, std::nullopt};
    return {true, level};
}

QString withUnit(const QString& text, const QString& unit)
{
    const QString t = text.trimmed();
    return typedNumber(t) ? t + unit : t;
}

QStringList typedStandards(const QString& text)
{
    QStringList standards;
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("[,;]"))))
        if (!part.trimmed().isEmpty())
            standards << part.trimmed();
    return standards;
}

}  // namespace sonavistor
