// SPDX-License-Identifier: Apache-2.0
#include "ui/live/CalibrationDialog.h"

#include "ui/live/LiveModel.h"
#include "ui/live/LiveTexts.h"
#include "ui/live/LiveWindow.h"
#include "ui/palette/DesktopPalette.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using vyrn::device::protocol::kGateCount;

namespace vyrn::ui {

using config::CalibrationProposal;
using config::GateBounds;
using config::GateSpan;
using config::kLevelCount;
using ops::FieldCheck;
using ops::kMaxCalibrationSeconds;
using ops::kMinCalibrationSeconds;
using ops::kOccupiedFactor;

namespace {

// Builds the two dialogs around a calibration run and the chart inside the second. The first asks
// for the measuring time, which seconds() hands back. The second shows the proposed levels as
// chart and table, and takes the field check as its switch: when the field was not empty it
// explains why and blocks accepting. The chart paints itself from its proposal whenever Qt asks,
// using the live view's scale. Neither dialog stores anything itself; the outcome is the dialog
// result.
const QColor kFace(0x1d, 0x22, 0x27);
const QColor kGrid(0x3b, 0x44, 0x4d);
const QColor kText(0xd4, 0xda, 0xe0);
const QColor kMeasured(0x3f, 0xa7, 0xd6);
const QColor kLevelTop(0xff, 0xd5, 0x4f); // level 10, the most sensitive
const QColor kLevelRest(0xb0, 0xb8, 0xc0);

} // namespace

CalibrationIntroDialog::CalibrationIntroDialog(int seconds, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("calibrateIntro"));
    setWindowTitle(LiveText::calibrate());
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(LiveText::calibrateIntro(), this);
    intro->setWordWrap(true);
    // A word-wrapped label can shrink to a narrow column, so it is held to about 60 average
    // characters of its own font.
    intro->setMinimumWidth(intro->fontMetrics().averageCharWidth() * 60);
    layout->addWidget(intro);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(LiveText::measuringTime(), this);
    m_seconds = new QSpinBox(this);
    m_seconds->setObjectName(QStringLiteral("calibrateSeconds"));
    // The range is set before the value, so a starting time outside the limits is clamped to the
    // nearer one.
    m_seconds->setRange(kMinCalibrationSeconds, kMaxCalibrationSeconds);
    m_seconds->setSuffix(LiveText::secondsSuffix());
    m_seconds->setValue(seconds);
    label->setBuddy(m_seconds);
    row->addWidget(label);
    row->addWidget(m_seconds);
    row->addStretch(1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("startMeasuring"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_seconds->setFocus();
}

int CalibrationIntroDialog::seconds() const
{
    // The spin box is a child of the dialog, so this can be read after the dialog closes, as long
    // as the object exists.
    return m_seconds->value();
}

CalibrationDialog::CalibrationDialog(const CalibrationProposal& proposal, int frames, const FieldCheck& field,
                                     double gateDistance, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("calibrationDialog"));
    setWindowTitle(LiveText::proposalTitle());
    auto* layout = new QVBoxLayout(this);
    if (!field.empty()) {
        QString why;
        // A presence verdict is explained by report counts; the other branch names the gate, its
        // distance span and the energy set against the background.
        if (field.verdict == FieldCheck::Verdict::Presence) {
            why = LiveText::fieldPresence(field.presenceReports, field.reports);
        } else {
            const GateSpan span = GateBounds(field.gate, gateDistance);
            why = LiveText::fieldGate(field.gate, span.lower, span.upper, field.energy, kOccupiedFactor, field.background);
        }
        // The label shows rich text, so the messages are escaped before they go between the tags.
        // Both go into one arg() call, so a "%2" inside the first message would not be replaced.
        auto* refused = new QLabel(QStringLiteral("<b>%1</b><br>%2").arg(why.toHtmlEscaped(), LiveText::measureAgain().toHtmlEscaped()), this);
        refused->setObjectName(QStringLiteral("fieldNotEmpty"));
        refused->setWordWrap(true);
        refused->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Screen readers get the plain messages, without the markup and escapes of the visible
        // text.
        refused->setAccessibleName(why + QLatin1Char(' ') + LiveText::measureAgain());
        refused->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(alertTextColour(palette()).name()));
        layout->addWidget(refused);
    }
    auto* intro = new QLabel(field.empty() ? LiveText::proposalIntro(frames) : LiveText::proposalRefused(frames), this);
    intro->setObjectName(QStringLiteral("proposalIntro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addWidget(new CalibrationChart(proposal, this), 1);

    // One row a gate, numbered as the chart and the live view do; the columns are the
    // measured maximum, then the levels as the main window shows them: 10, the most
    // sensitive, first.
    auto* table = new QTableWidget(kGateCount, kLevelCount + 1, this);
    table->setObjectName(QStringLiteral("proposalTable"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList columns{LiveText::measuredMaximum()};
    // Levels are stored from index 0 but shown from the highest down; index 0 is labelled level 1,
    // hence the + 1.
    for (int level = kLevelCount - 1; level >= 0; --level)
        columns << LiveText::level(level + 1);
    table->setHorizontalHeaderLabels(columns);
    QStringList gates;
    for (int g = 0; g < kGateCount; ++g) {
        const GateSpan span = GateBounds(g, gateDistance);
        gates << LiveText::gateRow(g, span.lower, span.upper);
        table->setItem(g, 0, new QTableWidgetItem(QString::number(proposal.maxima[g])));
        // Column counts up while level counts down. This order has to match the header loop above,
        // or values would stand under the wrong level.
        for (int level = kLevelCount - 1, column = 1; level >= 0; --level, ++column)
            table->setItem(g, column, new QTableWidgetItem(QString::number(proposal.rows[level][g])));
    }
    table->setVerticalHeaderLabels(gates);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(table, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* accept = buttons->addButton(LiveText::accept(), QDialogButtonBox::AcceptRole);
    accept->setObjectName(QStringLiteral("accept"));
    // After a refused field check the proposal can be looked at but not accepted.
    accept->setEnabled(field.empty());
    QPushButton* reject = buttons->addButton(LiveText::reject(), QDialogButtonBox::RejectRole);
    reject->setObjectName(QStringLiteral("reject"));
    // Nothing is stored unless the user asks for it.
    reject->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Its usual size where the screen has room; at a large scale factor, what the parent's
    // screen holds.
    const QScreen* shown = parent ? parent->screen() : screen();
    // Without a screen to measure against, the usual size is used as it is.
    if (shown)
        resize(liveWindowGeometry(shown->availableGeometry(), QSize(900, 760), minimumSizeHint()).size());
    else
        resize(900, 760);
}

void CalibrationDialog::showEvent(QShowEvent* event)
{
    // The base class may centre the dialog over its parent at this point, so pulling it inside the
    // screen has to come afterwards.
    QDialog::showEvent(event);
    pullInsideScreen(this);
}

CalibrationChart::CalibrationChart(const CalibrationProposal& proposal, QWidget* parent)
    : QWidget(parent), m_proposal(proposal)
{
    setMinimumHeight(220);
}

// Paints back to front: face, grid with tick labels, then per gate the measured bar and the level
// lines over it, and last the frame and the legend. A later step covers an earlier one, so the
// order matters.
void CalibrationChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), kFace);
    LiveModel scale; // the live view's logarithmic scale
    const QFontMetrics metrics(font());
    // The left margin is measured from a wide tick label in the current font, so the labels fit at
    // larger font sizes.
    const int axis = metrics.horizontalAdvance(QStringLiteral("100k")) + 10;
    // Leaves one text line above the plot for the legend and one below it for the gate numbers.
    const QRect plot = rect().adjusted(axis, metrics.height(), -8, -metrics.height() - 6);
    // Kept as a fraction, so rounding does not add up across the gates.
    const double slot = plot.width() / double(kGateCount);
    // Widget y grows downward, so the scaled position is subtracted from the bottom edge: position
    // 0 lies on it, and larger values lie higher.
    auto yOf = [&](double v) { return plot.bottom() - scale.position(v) * plot.height(); };

    for (const double tick : scale.ticks()) {
        painter.setPen(kGrid);
        painter.drawLine(QPointF(plot.left(), yOf(tick)), QPointF(plot.right(), yOf(tick)));
        painter.setPen(kText);
        // Ticks from 10000 up are shortened, so 20000 reads "20k" while 1000 stays "1000". The
        // label is centred on its grid line.
        painter.drawText(QRectF(0, yOf(tick) - metrics.height() / 2.0, axis - 6, metrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                         tick >= 10000 ? QStringLiteral("%1k").arg(tick / 1000) : QString::number(tick));
    }
    for (int g = 0; g < kGateCount; ++g) {
        const double left = plot.left() + slot * g;
        const double top = yOf(m_proposal.maxima[g]);
        // The bar fills the middle half of the slot and the level lines the middle 80 percent. In
        // a slot 40 wide the bar runs from 10 to 30 and the lines from 4 to 36, so their ends show
        // beside the bar.
        painter.fillRect(QRectF(left + slot * 0.25, top, slot * 0.5, plot.bottom() - top), kMeasured);
        for (int level = 0; level < kLevelCount; ++level) {
            const double y = yOf(m_proposal.rows[level][g]);
            // The highest index is the level drawn in its own colour and a thicker pen.
            painter.setPen(QPen(level == kLevelCount - 1 ? kLevelTop : kLevelRest, level == kLevelCount - 1 ? 2.5 : 1));
            painter.drawLine(QPointF(left + slot * 0.1, y), QPointF(left + slot * 0.9, y));
        }
        painter.setPen(kText);
        painter.drawText(QRectF(left, plot.bottom() + 3, slot, metrics.height()), Qt::AlignHCenter, QString::number(g));
    }
    painter.setPen(kGrid);
    // With a brush set, drawRect would fill the plot and cover the bars.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
    painter.setPen(kText);
    painter.drawText(QRect(plot.left(), 0, plot.width(), metrics.height()), Qt::AlignLeft,
                     LiveText::measuredMaximum() + QStringLiteral("  ■   ") + LiveText::level(10) + QStringLiteral(" ━   ") + LiveText::level(1) + QStringLiteral("…") + LiveText::level(9) + QStringLiteral(" ─"));
}

} // namespace vyrn::ui
