#include "ui/live/CalibrationDialog.h"

#include "ui/live/LiveModel.h"
#include "ui/live/LiveTexts.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QColor kFace(0x1d, 0x22, 0x27);
const QColor kGrid(0x3b, 0x44, 0x4d);
const QColor kText(0xd4, 0xda, 0xe0);
const QColor kMeasured(0x3f, 0xa7, 0xd6);
const QColor kLevelTop(0xff, 0xd5, 0x4f);   // level 10, the most sensitive
const QColor kLevelRest(0xb0, 0xb8, 0xc0);

} // namespace

CalibrationDialog::CalibrationDialog(const CalibrationProposal& proposal, int frames, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("calibrationDialog"));
    setWindowTitle(LiveText::proposalTitle());
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(LiveText::proposalIntro(frames), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addWidget(new CalibrationChart(proposal, this), 1);

    // Levels as the main window shows them: 10 first, the most sensitive, under the maximum.
    auto* table = new QTableWidget(kLevelCount + 1, kGateCount, this);
    table->setObjectName(QStringLiteral("proposalTable"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList rows{LiveText::measuredMaximum()};
    for (int level = kLevelCount - 1; level >= 0; --level)
        rows << LiveText::level(level + 1);
    table->setVerticalHeaderLabels(rows);
    for (int g = 0; g < kGateCount; ++g) {
        table->setItem(0, g, new QTableWidgetItem(QString::number(proposal.maxima[g])));
        for (int level = kLevelCount - 1, row = 1; level >= 0; --level, ++row)
            table->setItem(row, g, new QTableWidgetItem(QString::number(proposal.rows[level][g])));
    }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->setMinimumHeight(table->verticalHeader()->length() + table->horizontalHeader()->height() + 6);
    layout->addWidget(table);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* accept = buttons->addButton(LiveText::accept(), QDialogButtonBox::AcceptRole);
    accept->setObjectName(QStringLiteral("accept"));
    QPushButton* reject = buttons->addButton(LiveText::reject(), QDialogButtonBox::RejectRole);
    reject->setObjectName(QStringLiteral("reject"));
    // Nothing is stored unless the user asks for it.
    reject->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(860, 640);
}

CalibrationChart::CalibrationChart(const CalibrationProposal& proposal, QWidget* parent)
    : QWidget(parent), m_proposal(proposal)
{
    setMinimumHeight(220);
}

void CalibrationChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), kFace);
    LiveModel scale;  // the live view's logarithmic scale
    const QFontMetrics metrics(font());
    const int axis = metrics.horizontalAdvance(QStringLiteral("100k")) + 10;
    const QRect plot = rect().adjusted(axis, metrics.height(), -8, -metrics.height() - 6);
    const double slot = plot.width() / double(kGateCount);
    auto yOf = [&](double v) { return plot.bottom() - scale.position(v) * plot.height(); };

    for (const double tick : scale.ticks()) {
        painter.setPen(kGrid);
        painter.drawLine(QPointF(plot.left(), yOf(tick)), QPointF(plot.right(), yOf(tick)));
        painter.setPen(kText);
        painter.drawText(QRectF(0, yOf(tick) - metrics.height() / 2.0, axis - 6, metrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                         tick >= 10000 ? QStringLiteral("%1k").arg(tick / 1000) : QString::number(tick));
    }
    for (int g = 0; g < kGateCount; ++g) {
        const double left = plot.left() + slot * g;
        const double top = yOf(m_proposal.maxima[g]);
        painter.fillRect(QRectF(left + slot * 0.25, top, slot * 0.5, plot.bottom() - top), kMeasured);
        for (int level = 0; level < kLevelCount; ++level) {
            const double y = yOf(m_proposal.rows[level][g]);
            painter.setPen(QPen(level == kLevelCount - 1 ? kLevelTop : kLevelRest, level == kLevelCount - 1 ? 2.5 : 1));
            painter.drawLine(QPointF(left + slot * 0.1, y), QPointF(left + slot * 0.9, y));
        }
        painter.setPen(kText);
        painter.drawText(QRectF(left, plot.bottom() + 3, slot, metrics.height()), Qt::AlignHCenter, QString::number(g));
    }
    painter.setPen(kGrid);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
    painter.setPen(kText);
    painter.drawText(QRect(plot.left(), 0, plot.width(), metrics.height()), Qt::AlignLeft,
                     LiveText::measuredMaximum() + QStringLiteral("  ■   ") + LiveText::level(10) + QStringLiteral(" ━   ") +
                         LiveText::level(1) + QStringLiteral("…") + LiveText::level(9) + QStringLiteral(" ─"));
}
