#include "data_view/noise_report_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sonavistor {

namespace {

constexpr char kTitle[] = "Noise Report";
// The positions the report names, as the details file spells them.
const QStringList kPositions{QString(), QStringLiteral("façade"), QStringLiteral("free field"),
                             QStringLiteral("other")};
const QStringList kPositionTexts{QStringLiteral("Not given"), QStringLiteral("Façade"), QStringLiteral("Free field"),
                                 QStringLiteral("Other")};

// A field and its label in a grid: the label names it for a screen reader
// and its letter moves there. span: the columns the field takes.
template <typename Field>
Field* addField(QGridLayout* grid, int row, int column, const QString& label, const char* name, int span = 1)
{
    auto* field = new Field;
    field->setObjectName(QLatin1String(name));
    auto* caption = new QLabel(label);
    caption->setBuddy(field);
    grid->addWidget(caption, row, column);
    grid->addWidget(field, row, column + 1, 1, span);
    return field;
}

QDoubleSpinBox* setUpNumber(QDoubleSpinBox* box, double high, const QString& suffix)
{
    box->setRange(0, high);
    box->setDecimals(1);
    box->setSuffix(suffix);
    return box;
}

}  // namespace

NoiseReportDialog::NoiseReportDialog(const NoiseReportChoices& choices, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NoiseReportDialog"));
    setWindowTitle(QString::fromLatin1(kTitle));
    setMinimumWidth(fontMetrics().averageCharWidth() * 110);
    auto* layout = new QVBoxLayout(this);

    // Created in reading order: Tab follows the rows, left to right.
    auto* site = new QGroupBox(QStringLiteral("Site and meter"), this);
    auto* g = new QGridLayout(site);
    siteEdit_ = addField<QLineEdit>(g, 0, 0, QStringLiteral("&Site:"), "ReportSite", 3);
    addressEdit_ = addField<QLineEdit>(g, 1, 0, QStringLiteral("&Address:"), "ReportAddress", 3);
    positionBox_ = addField<QComboBox>(g, 2, 0, QStringLiteral("Microphone &position:"), "ReportPosition");
    positionBox_->addItems(kPositionTexts);
    heightEdit_ = addField<QLineEdit>(g, 2, 2, QStringLiteral("&Height above the ground:"), "ReportHeight");
    heightEdit_->setPlaceholderText(QStringLiteral("metres, such as 4"));
    meterEdit_ = addField<QLineEdit>(g, 3, 0, QStringLiteral("Sound level &meter:"), "ReportMeter");
    serialEdit_ = addField<QLineEdit>(g, 3, 2, QStringLiteral("Se&rial number:"), "ReportSerial");
    calibratorEdit_ = addField<QLineEdit>(g, 4, 0, QStringLiteral("Calibra&tor:"), "ReportCalibrator", 3);
    calibrationBeforeEdit_ =
        addField<QLineEdit>(g, 5, 0, QStringLiteral("Calibration &before:"), "ReportCalibrationBefore");
    calibrationAfterEdit_ = addField<QLineEdit>(g, 5, 2, QStringLiteral("Calibration a&fter:"), "ReportCalibrationAfter");
    for (QLineEdit* e : {calibrationBeforeEdit_, calibrationAfterEdit_})
        e->setPlaceholderText(QStringLiteral("dB, such as 94.0"));
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    operatorEdit_ = addField<QLineEdit>(g, 6, 0, QStringLiteral("Op&erator:"), "ReportOperator");
    weatherEdit_ = addField<QLineEdit>(g, 6, 2, QStringLiteral("&Weather:"), "ReportWeather");
    remarksEdit_ = addField<QPlainTextEdit>(g, 7, 0, QStringLiteral("Remar&ks:"), "ReportRemarks", 3);
    remarksEdit_->setTabChangesFocus(true);  // Tab leaves the remarks; Enter breaks a line
    remarksEdit_->setFixedHeight(remarksEdit_->fontMetrics().lineSpacing() * 4);
    g->itemAtPosition(7, 0)->setAlignment(Qt::AlignTop);
    layout->addWidget(site);

    auto* limits = new QGroupBox(QStringLiteral("Limits and standards"), this);
    g = new QGridLayout(limits);
    limitLdenEdit_ = addField<QLineEdit>(g, 0, 0, QStringLiteral("Limit L&den (dB):"), "ReportLimitLden");
    limitLnightEdit_ = addField<QLineEdit>(g, 0, 2, QStringLiteral("Limit L&night (dB):"), "ReportLimitLnight");
    limitLmaxEdit_ = addField<QLineEdit>(g, 0, 4, QStringLiteral("Limit Lma&x (dB):"), "ReportLimitLmax");
    for (int column : {1, 3, 5})
        g->setColumnStretch(column, 1);
    limitsSourceEdit_ = addField<QLineEdit>(g, 1, 0, QStringLiteral("Source of the &limits:"), "ReportLimitsSource", 5);
    standardsEdit_ = addField<QLineEdit>(g, 2, 0, QStringLiteral("F&urther standards applied:"), "ReportStandards", 5);
    standardsEdit_->setPlaceholderText(QStringLiteral("such as ISO 1996-2; separated by commas"));
    layout->addWidget(limits);

    auto* options = new QGroupBox(QStringLiteral("Report options"), this);
    g = new QGridLayout(options);
    minCoverageBox_ = setUpNumber(
        addField<QDoubleSpinBox>(g, 0, 0, QStringLiteral("Minimum co&verage:"), "ReportMinCoverage"), 100,
        QStringLiteral(" %"));
    minCoverageBox_->setToolTip(QStringLiteral("Days and nights covered less are left out of the summary."));
    nightLmaxBox_ = setUpNumber(
        addField<QDoubleSpinBox>(g, 0, 2, QStringLiteral("N&ight Lmax level:"), "ReportNightLmax"), 200,
        QStringLiteral(" dB"));
    nightLmaxBox_->setToolTip(QStringLiteral("Each night also counts its events whose Lmax reaches this level."));
    layout->addWidget(options);

    problemLabel_ = new QLabel(this);
    problemLabel_->setObjectName(QStringLiteral("ReportProblem"));
    problemLabel_->setWordWrap(true);
    problemLabel_->hide();
    layout->addWidget(problemLabel_);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons_);

    fill(choices);
    for (QLineEdit* e : {limitLdenEdit_, limitLnightEdit_, limitLmaxEdit_})
        connect(e, &QLineEdit::textChanged, this, &NoiseReportDialog::checkLimits);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void NoiseReportDialog::fill(const NoiseReportChoices& c)
{
    const NoiseReportDetails& d = c.details;
    siteEdit_->setText(d.site);
    addressEdit_->setText(d.address);
    positionBox_->setCurrentIndex(std::max<int>(0, static_cast<int>(kPositions.indexOf(d.position))));
    heightEdit_->setText(d.height);
    meterEdit_->setText(d.meter);
    serialEdit_->setText(d.serial);
    calibratorEdit_->setText(d.calibrator);
    calibrationBeforeEdit_->setText(d.calibrationBefore);
    calibrationAfterEdit_->setText(d.calibrationAfter);
    operatorEdit_->setText(d.operatorName);
    weatherEdit_->setText(d.weather);
    remarksEdit_->setPlainText(d.remarks);
    const auto level = [](const std::optional<double>& v) { return v ? QString::number(*v) : QString(); };
    limitLdenEdit_->setText(level(d.limitLden));
    limitLnightEdit_->setText(level(d.limitLnight));
    limitLmaxEdit_->setText(level(d.limitLmax));
    limitsSourceEdit_->setText(d.limitsSource);
    standardsEdit_->setText(d.standards.join(QStringLiteral(", ")));
    minCoverageBox_->setValue(100 * c.minCoverage);
    nightLmaxBox_->setValue(c.nightLmax);
}

NoiseReportChoices NoiseReportDialog::choices() const
{
    NoiseReportChoices c;
    NoiseReportDetails& d = c.details;
    d.site = siteEdit_->text().trimmed();
    d.address = addressEdit_->text().trimmed();
    d.position = kPositions.value(positionBox_->currentIndex());
    d.height = withUnit(heightEdit_->text(), QStringLiteral(" m"));
    d.meter = meterEdit_->text().trimmed();
    d.serial = serialEdit_->text().trimmed();
    d.calibrator = calibratorEdit_->text().trimmed();
    d.calibrationBefore = withUnit(calibrationBeforeEdit_->text(), QStringLiteral(" dB"));
    d.calibrationAfter = withUnit(calibrationAfterEdit_->text(), QStringLiteral(" dB"));
    d.operatorName = operatorEdit_->text().trimmed();
    d.weather = weatherEdit_->text().trimmed();
    d.remarks = remarksEdit_->toPlainText().trimmed();
    d.limitLden = typedLevel(limitLdenEdit_->text()).level;
    d.limitLnight = typedLevel(limitLnightEdit_->text()).level;
    d.limitLmax = typedLevel(limitLmaxEdit_->text()).level;
    d.limitsSource = limitsSourceEdit_->text().trimmed();
    d.standards = typedStandards(standardsEdit_->text());
    c.minCoverage = minCoverageBox_->value() / 100;
    c.nightLmax = nightLmaxBox_->value();
    return c;
}

void NoiseReportDialog::checkLimits()
{
    QStringList bad;
    const std::pair<QLineEdit*, const char*> limits[] = {
        {limitLdenEdit_, "Lden"}, {limitLnightEdit_, "Lnight"}, {limitLmaxEdit_, "Lmax"}};
    for (const auto& [edit, name] : limits)
        if (!typedLevel(edit->text()).valid)
            bad << QLatin1String(name);
    if (bad.size() == 1)
        problemLabel_->setText(QStringLiteral("The %1 limit takes a level from 0 to 200 dB, or nothing.").arg(bad[0]));
    else if (bad.size() > 1)
        problemLabel_->setText(QStringLiteral("The %1 and %2 limits take a level from 0 to 200 dB, or nothing.")
                                   .arg(QStringList(bad.mid(0, bad.size() - 1)).join(QStringLiteral(", ")), bad.last()));
    problemLabel_->setVisible(!bad.isEmpty());
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(bad.isEmpty());
}

}  // namespace sonavistor
