#pragma once
// File > Noise Report's dialog: the site, meter, calibration, limits and
// standards the report names, and its minimum coverage and night Lmax level.
// The data view fills it with the choices kept last time and writes the
// report when it is accepted.

#include "data_view/noise_report_choices.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace sonavistor {

class NoiseReportDialog : public QDialog {
    Q_OBJECT
public:
    explicit NoiseReportDialog(const NoiseReportChoices& choices, QWidget* parent = nullptr);
    // What the fields hold now (only valid while OK is enabled).
    NoiseReportChoices choices() const;

private:
    void fill(const NoiseReportChoices& choices);
    void checkLimits();

    QLineEdit* siteEdit_ = nullptr;
    QLineEdit* addressEdit_ = nullptr;
    QComboBox* positionBox_ = nullptr;
    QLineEdit* heightEdit_ = nullptr;
    QLineEdit* meterEdit_ = nullptr;
    QLineEdit* serialEdit_ = nullptr;
    QLineEdit* calibratorEdit_ = nullptr;
    QLineEdit* calibrationBeforeEdit_ = nullptr;
    QLineEdit* calibrationAfterEdit_ = nullptr;
    QLineEdit* operatorEdit_ = nullptr;
    QLineEdit* weatherEdit_ = nullptr;
    QPlainTextEdit* remarksEdit_ = nullptr;
    QLineEdit* limitLdenEdit_ = nullptr;
    QLineEdit* limitLnightEdit_ = nullptr;
    QLineEdit* limitLmaxEdit_ = nullptr;
    QLineEdit* limitsSourceEdit_ = nullptr;
    QLineEdit* standardsEdit_ = nullptr;
    QDoubleSpinBox* minCoverageBox_ = nullptr;
    QDoubleSpinBox* nightLmaxBox_ = nullptr;
    QLabel* problemLabel_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace sonavistor
