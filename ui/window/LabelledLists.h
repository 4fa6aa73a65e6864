// SPDX-License-Identifier: Apache-2.0
// Drop-down lists of the main window: the port list that shows the distinguishing end of
// a long path, and the accessible name of a list taken from its label.
#pragma once

#include <QComboBox>

namespace vyrn::ui {

// Serial ports are long paths (/dev/serial/by-id/usb-…-if00-port0) that differ at their
// end; the closed list shows that end, the open list and the tip the whole path.
class PortList : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    // An entry's marker (" (absent)"): the end of its text that the closed list keeps whole.
    static constexpr int kMarkerRole = Qt::UserRole + 2;

    // The text the closed list draws.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Makes the accessible name of every drop-down list its accessibleName (its label), with
// the chosen entry as its value. Qt names a list after its entry on Unix, so a screen
// reader says "ttyS0" instead of "Port No.". Installs once.
void installListAccessibility();

} // namespace vyrn::ui
