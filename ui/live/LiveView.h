// SPDX-License-Identifier: Apache-2.0
// Draws a LiveModel as an instrument panel: the presence readout, sixteen gate bars with
// the module's threshold and the one Apply would write, and the last minute. What changes
// only with the size, the scale or the range (grid, labels, shading) is drawn once into a
// picture of its own. A frame marks only the parts it changed, and however fast frames
// come, the view paints at most once per refresh of the screen. One file per part:
// LiveView.cpp the frame, LiveViewLayout, LiveViewBackground, LiveViewReadout, LiveViewBars,
// LiveViewHistory, LiveViewTips, LiveViewInput (focus, keys, dragging), LiveViewAccessible.
#pragma once

#include "ui/live/LiveModel.h"

#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

namespace vyrn::ui {

class LiveView : public QWidget
{
    Q_OBJECT

public:
    // Milliseconds on a steady clock; replaceable so tests can hold time still.
    using Clock = std::function<qint64()>;

    explicit LiveView(const LiveModel& model, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    const LiveModel& model() const { return m_model; }
    // The model took frames: repaint what they changed, at the screen's pace.
    void framesArrived();
    // Shortest time between two paints; by default one refresh of the view's screen.
    void setRepaintInterval(int ms) { m_repaintIntervalMs = ms; }
    int repaintInterval() const;
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Paints so far; a paint waiting for its turn.
    int paintCount() const { return m_paints; }
    bool repaintPending() const { return m_repaintTimer.isActive(); }
    // What the model's changes since the last paint make out of date.
    QRegion changedRegion() const;

    // What a screen reader reads: the headline (presence and the nearest gate) and, per
    // gate, its energy against its threshold. Always the model's current state.
    QString accessibleHeadline() const;
    QString accessibleDetails() const;
    // Shortest time between two announcements of a changed headline.
    static constexpr int kAnnounceIntervalMs = 1000;
    int announcements() const { return m_announcements; }

    // The gate the keyboard works on (-1: none); the markers' places on screen.
    int focusedGate() const { return m_focusGate; }
    void setFocusedGate(int gate);
    QPoint pendingMarkerPosition(int gate) const;
    QPoint levelPosition(int gate, int level) const;
    // What a gate's tooltip and its accessible name say, with the level a drag would drop.
    QStringList gateFacts(int gate, std::optional<int> dropLevel = std::nullopt) const;
    // The level a drag would drop now, while one is held.
    std::optional<int> dragLevel() const;

signals:
    // The user moved gate `gate`'s pending marker to `level` (0..9).
    void levelRequested(int gate, int level);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Layout
    {
        QRect readout, bars, plot, legend, history, presenceLane, whatIfLane, strengthLane;
        int axisWidth = 0;
        int labelHeight = 0;
        int titleHeight = 0;
        bool whatIf = false; // laid out with the replay's lane
    };
    struct BackgroundKey
    {
        QSize size;
        qreal pixelRatio = 1;
        LiveModel::Scale scale = LiveModel::Scale::Logarithmic;
        double linearTop = 0;
        int range = 0;
        bool engineering = true;
        bool gates = true;
        bool whatIf = false;
        bool operator==(const BackgroundKey&) const = default;
    };
    // What a gate's column shows, in pixels: a column is repainted when this changes.
    struct GateShown
    {
        int barTop = -1;
        bool detecting = false;
        bool inRange = true;
        int actualY = -1;
        int pendingY = -1;
        bool nearest = false;
        bool focused = false;
        int dropLevel = -1; // where a drag would drop the marker
        bool operator==(const GateShown&) const = default;
    };
    struct ReadoutShown
    {
        bool hasFrame = false;
        bool present = false;
        int nearest = -2;       // -2: not painted yet
        int holdingTenths = -1; // the countdown as shown; -1: not holding
        bool operator==(const ReadoutShown&) const = default;
    };

    const Layout& layout() const;
    BackgroundKey backgroundKey() const;
    QRect gateColumn(int gate) const;
    QRectF gateLabelRect(const Layout& layout, int gate) const;
    double yOf(const Layout& layout, double value) const;
    GateShown gateShown(int gate) const;
    QRegion gateChange(int gate, const GateShown& now) const;
    ReadoutShown readoutShown() const;
    void paintDirty();
    void announce();
    void drawBackground(QPainter& painter, const Layout& layout) const;
    void drawGateLabel(QPainter& painter, const Layout& layout, int gate, bool nearest) const;
    void drawReadout(QPainter& painter, const Layout& layout) const;
    // The readout's right-hand line: the nearest gate, or the absence delay running.
    QString nearestLine() const;
    void drawGate(QPainter& painter, const Layout& layout, int gate) const;
    void drawHistory(QPainter& painter, const Layout& layout) const;
    void drawHistoryAxes(QPainter& painter, const Layout& layout) const;
    void drawGateFocus(QPainter& painter, const Layout& layout, int gate) const;
    int gateAt(QPoint position) const;
    bool onPendingMarker(int gate, QPoint position) const;
    int snapLevel(int gate, int y) const;
    void moveLevel(int gate, int direction);
    void announceLevel(int gate);
    // `why`: a marker was asked to move while the levels are not calibrated.
    void showGateTip(int gate, QPoint global, bool why = false);
    void gateStateChanged();

    const LiveModel& m_model;
    QImage m_background;
    BackgroundKey m_backgroundKey;
    mutable std::optional<Layout> m_layout;

    Clock m_clock;
    int m_repaintIntervalMs = -1;
    qint64 m_lastPaint = -1;
    QTimer m_repaintTimer;
    std::array<GateShown, device::protocol::kGateCount> m_gatesShown{};
    ReadoutShown m_readoutShown;
    int m_paints = 0;

    QTimer m_announceTimer;
    qint64 m_lastAnnounce = -1;
    QString m_announced;
    int m_announcements = 0;

    struct Drag
    {
        int gate = -1;
        int level = 0;
    };
    std::optional<Drag> m_drag;
    int m_focusGate = -1;
};

} // namespace vyrn::ui
