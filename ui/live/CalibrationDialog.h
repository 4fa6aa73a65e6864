// SPDX-License-Identifier: Apache-2.0
// Shows a calibrated threshold table against the energies it was measured from, for the
// user to accept or reject.
#pragma once

#include "config/Calibration.h"
#include "operations/Calibrate.h"

#include <QDialog>

class QSpinBox;

namespace vyrn::ui {

class CalibrationChart;

// Before measuring: keep the field empty, and for how long to measure.
class CalibrationIntroDialog : public QDialog
{
    Q_OBJECT

public:
    CalibrationIntroDialog(int seconds, QWidget* parent = nullptr);
    int seconds() const;

private:
    QSpinBox* m_seconds = nullptr;
};

// A field that was not empty is said at the top, and Accept is off: the rows would teach
// the module to overlook whoever was there.
class CalibrationDialog : public QDialog
{
    Q_OBJECT

public:
    CalibrationDialog(const config::CalibrationProposal& proposal, int frames, const ops::FieldCheck& field, double gateDistance,
                      QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

// Per gate: the measured maximum as a bar and the ten proposed thresholds as ticks, on
// the live view's logarithmic scale.
class CalibrationChart : public QWidget
{
    Q_OBJECT

public:
    CalibrationChart(const config::CalibrationProposal& proposal, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {760, 300}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    config::CalibrationProposal m_proposal;
};

} // namespace vyrn::ui
