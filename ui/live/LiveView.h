// Draws a LiveModel as an instrument panel: the presence readout, sixteen gate bars with
// the module's threshold and the one Apply would write, and the last minute. What changes
// only with the size, the scale or the range (grid, labels, shading) is drawn once into a
// picture of its own, so a frame repaints only the values.
#pragma once

#include "ui/live/LiveModel.h"

#include <QImage>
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
    void changeEvent(QEvent* event) override;

private:
    struct Layout
    {
        QRect readout, bars, plot, legend, history, presenceLane, strengthLane;
        int axisWidth = 0;
        int labelHeight = 0;
    };
    struct BackgroundKey
    {
        QSize size;
        qreal pixelRatio = 1;
        LiveModel::Scale scale = LiveModel::Scale::Logarithmic;
        double linearTop = 0;
        int range = 0;
        bool engineering = true;
        bool operator==(const BackgroundKey&) const = default;
    };

    Layout layout() const;
    QRectF gateLabelRect(const Layout& layout, int gate) const;
    double yOf(const Layout& layout, double value) const;
    void drawBackground(QPainter& painter, const Layout& layout) const;
    void drawGateLabel(QPainter& painter, const Layout& layout, int gate, bool nearest) const;
    void drawReadout(QPainter& painter, const Layout& layout) const;
    void drawBars(QPainter& painter, const Layout& layout) const;
    void drawHistory(QPainter& painter, const Layout& layout) const;

    const LiveModel& m_model;
    QImage m_background;
    BackgroundKey m_backgroundKey;
};
