// Draws a LiveModel as an instrument panel: the presence readout, sixteen gate bars with
// the module's threshold and the one Apply would write, and the last minute.
#pragma once

#include "ui/live/LiveModel.h"

#include <QWidget>

class LiveView : public QWidget
{
    Q_OBJECT

public:
    explicit LiveView(const LiveModel& model, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawReadout(QPainter& painter, const QRect& area) const;
    void drawBars(QPainter& painter, const QRect& area) const;
    void drawLegend(QPainter& painter, const QRect& area) const;
    void drawHistory(QPainter& painter, const QRect& area) const;

    const LiveModel& m_model;
};
