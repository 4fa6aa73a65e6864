// SPDX-License-Identifier: Apache-2.0
#include "ui/live/PlotExport.h"

#include "ui/live/LiveTexts.h"
#include "ui/live/LiveView.h"
#include "ui/live/LiveViewPaint.h"

#include <QBuffer>
#include <QImage>
#include <QSaveFile>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>

using vyrn::device::protocol::kGateCount;

namespace vyrn::ui {

using namespace livepaint;

namespace {

// One decimal is enough for pixel coordinates and keeps the document small: 12.34 becomes 12.3.
// QString::number formats in the C locale, so the separator is a point whatever the user's locale
// is, as SVG needs.
QString number(double value)
{
    return QString::number(value, 'f', 1);
}

void rect(QXmlStreamWriter& svg, double x, double y, double w, double h, const QColor& fill, const QString& cls = {})
{
    // An empty element takes its attributes from the writeAttribute calls that follow directly.
    // Writing anything else first would close the tag.
    svg.writeEmptyElement(QStringLiteral("rect"));
    if (!cls.isEmpty())
        svg.writeAttribute(QStringLiteral("class"), cls);
    svg.writeAttribute(QStringLiteral("x"), number(x));
    svg.writeAttribute(QStringLiteral("y"), number(y));
    // SVG does not allow a negative width or height. Clamping turns a bar whose top falls below
    // its base, or a run whose ends have swapped, into an empty rectangle.
    svg.writeAttribute(QStringLiteral("width"), number(std::max(0.0, w)));
    svg.writeAttribute(QStringLiteral("height"), number(std::max(0.0, h)));
    svg.writeAttribute(QStringLiteral("fill"), fill.name());
}

// In SVG `y` is the text's baseline, not its top, so callers add a few pixels to centre a label on
// a line. `anchor` says which part of the text sits at `x`: start, middle or end.
void text(QXmlStreamWriter& svg, double x, double y, const QString& content, const QColor& colour, const QString& anchor = QStringLiteral("start"))
{
    svg.writeStartElement(QStringLiteral("text"));
    svg.writeAttribute(QStringLiteral("x"), number(x));
    svg.writeAttribute(QStringLiteral("y"), number(y));
    svg.writeAttribute(QStringLiteral("fill"), colour.name());
    svg.writeAttribute(QStringLiteral("text-anchor"), anchor);
    // writeCharacters escapes markup, so a title or translated label holding & or < still gives
    // well-formed XML.
    svg.writeCharacters(content);
    svg.writeEndElement();
}

void line(QXmlStreamWriter& svg, double x1, double y1, double x2, double y2, const QColor& colour, double width, bool dashed, const QString& cls)
{
    svg.writeEmptyElement(QStringLiteral("line"));
    svg.writeAttribute(QStringLiteral("class"), cls);
    svg.writeAttribute(QStringLiteral("x1"), number(x1));
    svg.writeAttribute(QStringLiteral("y1"), number(y1));
    svg.writeAttribute(QStringLiteral("x2"), number(x2));
    svg.writeAttribute(QStringLiteral("y2"), number(y2));
    svg.writeAttribute(QStringLiteral("stroke"), colour.name());
    svg.writeAttribute(QStringLiteral("stroke-width"), number(width));
    if (dashed)
        svg.writeAttribute(QStringLiteral("stroke-dasharray"), QStringLiteral("8 4"));
}

// Returns false so that a caller can report and leave in one statement. `error` may be null, in
// which case the reason is dropped.
bool failed(QString* error, const QString& path, const QString& why)
{
    if (error)
        *error = path + QStringLiteral(": ") + why;
    return false;
}

} // namespace

bool savePlotPng(LiveView& view, const QString& path, QString* error)
{
    const QImage picture = view.grab().toImage();
    // QSaveFile writes to a temporary file and puts it in place of `path` on commit. Each early
    // return below destroys it uncommitted, so a file already at `path` keeps its content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(error, path, file.errorString());
    // The format is given outright, so the extension of `path` has no say in it. QImage::save
    // reports just success or failure, hence the general text instead of a file error.
    if (!picture.save(&file, "PNG"))
        return failed(error, path, LiveText::recordFailed());
    if (!file.commit())
        return failed(error, path, file.errorString());
    return true;
}

// Draws from top to bottom: title, gate chart, presence lanes, then the strongest gate's curve.
// All vertical positions derive from `height`, with the history part taking 30 percent of it, so a
// change to one offset shifts what lies below or above it.
QByteArray plotSvg(const LiveModel& model, QSize size, const QString& title)
{
    // The fixed margins and lanes need a minimum area. At a height of 320 with the what-if lane
    // shown, the curve's panel runs from 260 to 296, just 36 pixels.
    const double width = std::max(480, size.width()), height = std::max(320, size.height());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter svg(&buffer);
    svg.setAutoFormatting(true);
    svg.writeStartDocument();
    svg.writeStartElement(QStringLiteral("svg"));
    svg.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    svg.writeAttribute(QStringLiteral("width"), number(width));
    svg.writeAttribute(QStringLiteral("height"), number(height));
    svg.writeAttribute(QStringLiteral("viewBox"), QStringLiteral("0 0 %1 %2").arg(number(width), number(height)));
    svg.writeAttribute(QStringLiteral("font-family"), QStringLiteral("sans-serif"));
    svg.writeAttribute(QStringLiteral("font-size"), QStringLiteral("12"));
    svg.writeTextElement(QStringLiteral("title"), title);
    rect(svg, 0, 0, width, height, kFace);
    text(svg, 12, 22, title, kText);

    // The gates: energy bars with the module's threshold and the one of the values chosen.
    const double left = 64, right = width - 16, top = 44, history = height * 0.3;
    // The 56 pixels kept free hold the gate numbers at bottom + 16 and the legend at bottom + 34;
    // the lanes start 48 below `bottom`. For a height of 680, `history` is 204 and `bottom` is
    // 420.
    const double bottom = height - history - 56;
    const double slot = (right - left) / kGateCount;
    // SVG's y grows downwards, so position 0 lands on `bottom` and 1 on `top`. With `bottom` 420
    // and `top` 44, a position of 0.5 gives 420 - 188 = 232. Bars, thresholds and grid share this
    // mapping and so stay comparable.
    const auto yOf = [&](double value) { return bottom - model.position(value) * (bottom - top); };
    rect(svg, left, top, right - left, bottom - top, kPanel);
    svg.writeStartElement(QStringLiteral("g"));
    svg.writeAttribute(QStringLiteral("id"), QStringLiteral("scale"));
    for (const double tick : model.ticks()) {
        line(svg, left, yOf(tick), right, yOf(tick), kGrid, 1, false, QStringLiteral("grid"));
        // Ticks from 1000 up are shortened, so 1500 reads 1.5k. The label ends 6 pixels left of
        // the axis, and the 4 added to y centre it roughly on its grid line.
        text(svg, left - 6, yOf(tick) + 4, tick >= 1000 ? QStringLiteral("%1k").arg(tick / 1000) : QString::number(tick), kDimText,
             QStringLiteral("end"));
    }
    svg.writeEndElement();
    svg.writeStartElement(QStringLiteral("g"));
    svg.writeAttribute(QStringLiteral("id"), QStringLiteral("gates"));
    for (int g = 0; g < kGateCount; ++g) {
        const GateView gate = model.gate(g);
        const double x = left + slot * g;
        // Energies are drawn just when the model has engineering data and a frame. Thresholds and
        // gate numbers below do not depend on that, so the chart still shows settings without
        // bars. The bar takes the middle 60 percent of its slot.
        if (model.engineeringAvailable() && model.hasFrame())
            rect(svg, x + slot * 0.2, yOf(gate.energy), slot * 0.6, bottom - yOf(gate.energy), gate.detecting ? kBarDetecting : kBar,
                 QStringLiteral("energy"));
        // Each threshold is optional and is dereferenced only after its test. The actual one is
        // solid and the pending one, drawn afterwards, is thinner and dashed, so both can be seen
        // where they coincide.
        if (gate.actualThreshold)
            line(svg, x + 2, yOf(*gate.actualThreshold), x + slot - 2, yOf(*gate.actualThreshold), gate.inRange ? kThreshold : kDimText, 3,
                 false, QStringLiteral("threshold"));
        if (gate.pendingThreshold)
            line(svg, x + 2, yOf(*gate.pendingThreshold), x + slot - 2, yOf(*gate.pendingThreshold), kPending, 2, true,
                 QStringLiteral("pending"));
        text(svg, x + slot / 2, bottom + 16, QString::number(g), gate.inRange ? kText : kDimText, QStringLiteral("middle"));
    }
    svg.writeEndElement();
    text(svg, left, bottom + 34, LiveText::threshold(), kThreshold);
    text(svg, left + 160, bottom + 34, model.whatIfShown() ? LiveText::whatIfThreshold() : LiveText::pendingThreshold(), kPending);

    // The last minute.
    const auto& points = model.history();
    // The lanes leave room on their left for their names.
    const double laneLeft = 140, laneRight = right, laneTop = height - history - 8;
    const double lane = 16;
    // The time axis ends at the newest point and not at the present moment, so the plot of a
    // replay or a halted view fills up to its right edge.
    const double now = points.empty() ? 0 : points.back().time;
    const auto xOf = [&](double t) {
        // Age is mapped linearly onto the lane. With the lane from 140 to 904, a point half of
        // kLiveHistorySeconds old lands at 140 + 0.5 * 764 = 522. Anything older is pinned to the
        // left edge, which cuts a run that began earlier at the lane's start.
        return std::clamp(laneLeft + (1.0 - (now - t) / kLiveHistorySeconds) * (laneRight - laneLeft), laneLeft, laneRight);
    };
    // Draws one lane: the background first, then a rectangle over it for each run in which
    // `present` holds. `present` is a predicate on a HistoryPoint, which lets the module's lane
    // and the what-if lane share the code.
    const auto runs = [&](const QString& id, double y, const QColor& colour, auto present) {
        svg.writeStartElement(QStringLiteral("g"));
        svg.writeAttribute(QStringLiteral("id"), id);
        rect(svg, laneLeft, y, laneRight - laneLeft, lane, kPanel);
        for (const auto& [start, end] : historyRuns(points, present))
            rect(svg, xOf(start), y, xOf(end) - xOf(start), lane, colour, QStringLiteral("run"));
        svg.writeEndElement();
    };
    text(svg, 8, laneTop + 12, LiveText::presenceLane(), kDimText);
    runs(QStringLiteral("presence"), laneTop, kPresent, [](const HistoryPoint& p) { return p.present; });
    double below = laneTop + lane;
    if (model.whatIfShown()) {
        text(svg, 8, below + 16, LiveText::whatIfLane(), kDimText);
        // A point without an evaluation counts as absent here, so unknown stretches show as bare
        // background.
        runs(QStringLiteral("whatIf"), below + 4, kPending, [](const HistoryPoint& p) { return p.whatIf.value_or(false); });
        // Moves the curve's panel down by the second lane and its gap. Without the what-if lane
        // the panel starts 20 pixels higher and is that much taller.
        below += lane + 4;
    }
    const double strengthTop = below + 8, strengthBottom = height - 24;
    // ratioY takes an integer rectangle, so the panel's edges are truncated for it. The curve and
    // the threshold line use the same rectangle and therefore agree with each other.
    const QRect strength{QPoint(int(laneLeft), int(strengthTop)), QPoint(int(laneRight), int(strengthBottom))};
    rect(svg, laneLeft, strengthTop, laneRight - laneLeft, strengthBottom - strengthTop, kPanel);
    // A ratio of 1 is where the strongest gate just meets its threshold, so the curve is read
    // against this line.
    line(svg, laneLeft, ratioY(strength, 1), laneRight, ratioY(strength, 1), kThreshold, 1, true, QStringLiteral("thresholdLine"));
    // The strongest gate's line, broken where frames are missing, as the view draws it.
    svg.writeStartElement(QStringLiteral("g"));
    svg.writeAttribute(QStringLiteral("id"), QStringLiteral("strongest"));
    QString polyline;
    const auto flush = [&] {
        // Consecutive unusable points call this repeatedly; the test keeps them from writing empty
        // polylines.
        if (!polyline.isEmpty()) {
            svg.writeEmptyElement(QStringLiteral("polyline"));
            svg.writeAttribute(QStringLiteral("points"), polyline.trimmed());
            svg.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
            svg.writeAttribute(QStringLiteral("stroke"), kBar.name());
            svg.writeAttribute(QStringLiteral("stroke-width"), QStringLiteral("2"));
        }
        polyline.clear();
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        const HistoryPoint& point = points[i];
        // The flush must come before the point is added. After a break the point then starts a new
        // polyline, while a point with no gate or no positive ratio ends the line and is left out
        // itself.
        if ((i > 0 && historyBreaks(points[i - 1], point)) || point.strongestGate < 0 || point.ratio <= 0)
            flush();
        if (point.strongestGate >= 0 && point.ratio > 0)
            polyline += QStringLiteral("%1,%2 ").arg(number(xOf(point.time)), number(ratioY(strength, point.ratio)));
    }
    // The loop flushes only at a break, so the last stretch is still pending here and would be
    // lost without this call.
    flush();
    svg.writeEndElement();
    text(svg, laneRight, height - 8, LiveText::now(), kDimText, QStringLiteral("end"));
    text(svg, laneLeft, height - 8, LiveText::secondsAgo(static_cast<int>(kLiveHistorySeconds)), kDimText);
    svg.writeEndElement();
    svg.writeEndDocument();
    return bytes;
}

// Builds the whole document in memory before opening the file, then follows the same open, write
// and commit steps as savePlotPng.
bool savePlotSvg(const LiveModel& model, QSize size, const QString& title, const QString& path, QString* error)
{
    const QByteArray bytes = plotSvg(model, size, title);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(error, path, file.errorString());
    // A short write counts as failure too, so a truncated document is not committed.
    if (file.write(bytes) != bytes.size())
        return failed(error, path, file.errorString());
    if (!file.commit())
        return failed(error, path, file.errorString());
    return true;
}

bool savePlot(LiveView& view, const QString& title, const QString& path, QString* error)
{
    // The test ignores case, so PLOT.SVG is also written as SVG. The view's own model and size are
    // passed on, which gives the SVG the data on screen. `title` is used by the SVG alone.
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
        return savePlotSvg(view.model(), view.size(), title, path, error);
    return savePlotPng(view, path, error);
}

} // namespace vyrn::ui
