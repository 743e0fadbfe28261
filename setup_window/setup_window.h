#pragma once
// The setup window, "Software System Setup" (old form name TForm8): the
// company name, the alarm levels and sound, and the meter's clock. Ok and
// Apply change the settings in memory; the main window writes them to the
// settings file when the program closes.

#include "common/child_window.h"
#include "common/window_context.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace sonavistor {

class MeterConnection;
class UpDown;

class SetupWindow : public QWidget, public ChildWindow {
    Q_OBJECT
    Q_INTERFACES(sonavistor::ChildWindow)
public:
    // The PC clock; the system's UTC clock unless a test gives another.
    using Clock = std::function<QDateTime()>;

    SetupWindow(MeterConnection& meter, const WindowContext& context, Clock clock = {});
    ~SetupWindow() override;


    // The "PC Software Setting" page has been shown.
    bool levelsPageShown() const { return pageShown_; }

public slots:
    void showLevelsPage();
    void applyAndClose();  // Ok
    void cancel();  // Cancel
    void apply();  // Apply

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void showSettings();
    void applySettings();
    void setMeterClock();
    void tellClockProblem(const QString& problem);
    void clockAnswered(const QString& problem);
    // Ok (thenClose) and Apply: the choices applied, then finishApplying()
    // once the meter has answered the clock, if it was sent.
    void startApplying(bool thenClose);
    void finishApplying();
    void setApplying(bool applying);
    void closeWindow();

    MeterConnection& meter_;
    WindowContext context_;
    Clock clock_;
    bool pageShown_ = false;
    bool applying_ = false;
    bool clockPending_ = false;     // the meter's answer to the clock is still to come
    bool closeWhenApplied_ = false;  // Ok: the window closes when applying is over
    bool closeAsked_ = false;        // a close came while applying
    bool closed_ = false;

    QTabWidget* pages_ = nullptr;
    QWidget* levelsPage_ = nullptr;
    QCheckBox* setClockBox_ = nullptr;
    QLineEdit* lowAlarmEdit_ = nullptr;
    QLineEdit* highAlarmEdit_ = nullptr;
    UpDown* lowAlarmUpDown_ = nullptr;
    UpDown* highAlarmUpDown_ = nullptr;
    QRadioButton* alarmOnButton_ = nullptr;
    QRadioButton* alarmOffButton_ = nullptr;
    QLineEdit* companyEdit_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
};

}  // namespace sonavistor
