// SPDX-License-Identifier: Apache-2.0
// Start-up probe: the program's own start-up, or, built with BARE_DIALOG, a bare QDialog
// with the same Qt, or, with SAME_CONTROLS, a plain Qt dialog with the tool's window's
// controls: the same widgets with the same texts and font, laid out the same way, and
// nothing else (no icon, settings file, translations, port list or port watcher).
// Each reports once its window is shown and painted, then closes it.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdio>

#if defined(BARE_DIALOG) || defined(SAME_CONTROLS)
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#else
#include "app/KeltoVyrnToolApp.h"
#endif

namespace {

// Reports once the first dialog has been shown and painted, then ends it.
class ShownProbe : public QObject
{
public:
    // Installed on the application, this sees the events of every object in the GUI thread, so the
    // cast picks out the dialogs. The report is not made here, because a Show event comes before
    // the window has been painted; it is posted to the event loop instead.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(object);
        // The flag is set before the timer is started, so a second dialog, or the same one shown
        // again, adds no second line.
        if (!m_reported && dialog && event->type() == QEvent::Show) {
            m_reported = true;
            // A zero timer runs once control is back in the event loop. With the dialog as its
            // context, the call is dropped if the dialog is destroyed first.
            QTimer::singleShot(0, dialog, [dialog] {
                std::puts("shown");
                // Standard output is fully buffered when it is a pipe. Without the flush the line
                // would wait for the process to exit, and a reader timing the start-up would count
                // the shutdown too.
                std::fflush(stdout);
                // Ends the dialog's exec(), which lets the process run to its end.
                dialog->done(QDialog::Rejected);
            });
        }
        // False passes the event on to its receiver; true would swallow it, and the dialog would
        // miss its own Show event.
        return false;
    }

private:
    bool m_reported = false;
};

#ifdef SAME_CONTROLS
// The main window's controls as a first Qt program would write them, in English.
void addSameControls(QDialog& dialog)
{
    dialog.setWindowTitle(QStringLiteral("VyrnM1 Configuration Tool v1.0.0.0"));
    // Set before any width is measured: the fontMetrics() calls below size the fields from this
    // font.
    dialog.setFont(QFont(QStringLiteral("黑体"), 9));
    auto* top = new QVBoxLayout(&dialog);
    // The dialog is held at its layout's size hint, so the texts and the font decide the window's
    // size.
    top->setSizeConstraint(QLayout::SetFixedSize);
    // The window's menu bar, with its menus and items.
    auto* bar = new QMenuBar(&dialog);
    top->setMenuBar(bar);
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    for (const char* text : {"&Open recording\u2026", "&Export\u2026", "&Quit"})
        file->addAction(QString::fromUtf8(text));
    QMenu* module = bar->addMenu(QStringLiteral("&Module"));
    for (const char* text : {"&Connect", "Module &information\u2026", "&Live view\u2026", "&Station\u2026"})
        module->addAction(QString::fromUtf8(text));
    bar->addMenu(QStringLiteral("&Help"))->addAction(QString::fromUtf8("&About\u2026"));

    auto* port = new QComboBox(&dialog);
    port->setMinimumContentsLength(10);
    port->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    port->setEditable(true);
    port->addItem(QStringLiteral("ttyS0"));
    auto* speed = new QLineEdit(QStringLiteral("256000"), &dialog);
    speed->setMaximumWidth(dialog.fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    auto* connection = new QHBoxLayout;
    connection->addWidget(new QLabel(QStringLiteral("Port No."), &dialog));
    connection->addWidget(port, 1);
    connection->addWidget(new QPushButton(QStringLiteral("Refresh"), &dialog));
    connection->addSpacing(8);
    connection->addWidget(new QLabel(QStringLiteral("Baud Rate"), &dialog));
    connection->addWidget(speed);
    connection->addWidget(new QPushButton(QStringLiteral("Connect"), &dialog));
    top->addLayout(connection);

    auto* range = new QComboBox(&dialog);
    range->setMaxVisibleItems(12);
    for (int gate = 1; gate <= 32; ++gate)
        range->addItem(QString::number(gate * 0.75, 'f', 2));
    // Entry 7 is gate 8, 8 * 0.75 = "6.00". It agrees with the gate boxes below, where the first
    // eight are enabled and the last of them ends at 6.00 m.
    range->setCurrentIndex(7);
    auto* delay = new QLineEdit(QStringLiteral("5"), &dialog);
    delay->setMaximumWidth(dialog.fontMetrics().horizontalAdvance(QStringLiteral("000000")));
    auto* rangeDelay = new QGridLayout;
    rangeDelay->addWidget(new QLabel(QStringLiteral("Max. Detect Range(m)"), &dialog), 0, 0);
    rangeDelay->addWidget(range, 0, 1);
    rangeDelay->addWidget(new QLabel(QStringLiteral("Abs. Report Delay(s)"), &dialog), 1, 0);
    rangeDelay->addWidget(delay, 1, 1, Qt::AlignLeft);
    // Column 2 holds nothing and takes the spare width, so the labels and fields stay together at
    // the left.
    rangeDelay->setColumnStretch(2, 1);
    top->addLayout(rangeDelay);

    // The group only makes the buttons exclusive and has no place on screen; the row layout
    // positions them.
    auto* presets = new QButtonGroup(&dialog);
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(new QLabel(QStringLiteral("Sensibility Level"), &dialog));
    for (const char* text : {"Low", "Middle", "High"}) {
        auto* button = new QRadioButton(QString::fromLatin1(text), &dialog);
        presets->addButton(button);
        presetRow->addWidget(button);
    }
    presets->buttons().at(1)->setChecked(true);
    presetRow->addStretch(1);
    top->addLayout(presetRow);
    auto* notice = new QLabel(QStringLiteral("The sensitivity levels are not calibrated: every level writes the same "
                                             "thresholds. Live\u2026 \u2192 Calibrate\u2026 makes them differ."),
                              &dialog);
    notice->setWordWrap(true);
    top->addWidget(notice);

    auto* group = new QGroupBox(QStringLiteral("Customized Sensibility for Each Range"), &dialog);
    auto* gates = new QGridLayout(group);
    const int boxWidth = dialog.fontMetrics().horizontalAdvance(QStringLiteral("00000"));
    // Gates run down two halves of eight rows. Gate 9, for example, goes to row 1, column 3 with
    // the label "6.75-7.50 (m) Sensib.:", and its box to column 4, disabled.
    for (int g = 0; g < 16; ++g) {
        const int column = g < 8 ? 0 : 3;
        gates->addWidget(new QLabel(QString::asprintf("%.2f-%.2f (m) Sensib.:", g * 0.75, (g + 1) * 0.75), group),
                         g % 8, column);
        auto* box = new QLineEdit(QStringLiteral("5"), group);
        box->setFixedWidth(boxWidth);
        box->setEnabled(g < 8);
        gates->addWidget(box, g % 8, column + 1);
    }
    gates->setColumnMinimumWidth(2, 12);
    top->addWidget(group);

    auto* buttons = new QHBoxLayout;
    for (const char* text : {"Restore", "Export", "Live\u2026", "Station\u2026"})
        buttons->addWidget(new QPushButton(QString::fromUtf8(text), &dialog));
    // Index 2 is the third button, "Live…". The index counts layout items, spacers included, so a
    // stretch added ahead of the buttons would shift it.
    buttons->itemAt(2)->widget()->setEnabled(false);
    buttons->addStretch(1);
    auto* apply = new QPushButton(QStringLiteral("Apply"), &dialog);
    apply->setDefault(true);
    buttons->addWidget(apply);
    top->addLayout(buttons);
}
#endif

} // namespace

int main(int argc, char** argv)
{
#if defined(BARE_DIALOG) || defined(SAME_CONTROLS)
    QApplication app(argc, argv);
    ShownProbe probe;
    // The filter has to be in place before exec(), which shows the dialog; installed later, it
    // would miss the Show event and nothing would close the window.
    app.installEventFilter(&probe);
    QDialog dialog;
#ifdef SAME_CONTROLS
    addSameControls(dialog);
#endif
    dialog.exec();
#else
    CKeltoVyrnToolApp app(argc, argv);
    ShownProbe probe;
    app.installEventFilter(&probe);
    // No event loop is started here after this call, so the probe's timer depends on one that runs
    // within it.
    app.InitInstance();
#endif
    // The dialog's result is not passed on. StartupBench.cpp counts a run only if the line was
    // read and the exit status is 0.
    return 0;
}
