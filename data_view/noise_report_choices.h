#pragma once
// What the Noise Report dialog asks for, kept in the settings file between
// runs, and the rules for its typed fields.

#include "export/noise_report.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace sonavistor {

struct NoiseReportChoices {
    NoiseReportDetails details;
    double minCoverage = NoiseOptions{}.minCoverage;  // 0 ... 1
    double nightLmax = NoiseOptions{}.nightLmax;      // dB
};

// The choices last kept in the settings file; each value missing or damaged
// there is left at its default (an empty field).
NoiseReportChoices readNoiseReportChoices(const QString& iniPath);
// Keeps the choices in the settings file (only the values that changed).
// Throws Error when the file cannot be written.
void writeNoiseReportChoices(const QString& iniPath, const NoiseReportChoices& choices);

// A level typed into a limit field: nothing for an empty field, the level
// for a number from 0 to 200 ("55", "55.5", "55,5", "55 dB"), and
// valid == false for anything else.
struct TypedLevel {
    bool valid = true;
    std::optional<double> level;
};
TypedLevel typedLevel(const QString& text);

// A measure typed as printed ("4 m", "94.0 dB"): a bare number gets its unit,
// anything else stays as typed; surrounding spaces go.
QString withUnit(const QString& text, const QString& unit);

// The standards typed one after the other, separated by commas or semicolons.
QStringList typedStandards(const QString& text);

}  // namespace sonavistor
