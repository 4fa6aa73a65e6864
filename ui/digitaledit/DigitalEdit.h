// SPDX-License-Identifier: Apache-2.0
// A single-line box for one number: refuses typed characters that cannot belong to a
// number of its type, puts a broken bound in place of the entry when the box loses the
// focus, reports both in its own balloon, and tells its parent of a change only once per
// finished entry.
#pragma once

#include "ui/balloon/BalloonWnd.h"
#include "ui/digitaledit/DigitalInputRules.h"
#include "ui/digitaledit/DigitalValue.h"

#include <QLineEdit>

class CDigitalEdit : public QLineEdit
{
    Q_OBJECT

public:
    // The id is also the "controlId" property and the object name "edit<id>".
    explicit CDigitalEdit(int controlId, QWidget* parent = nullptr);
    ~CDigitalEdit() override;

    int controlId() const { return m_controlId; }

    // Each replaces every earlier bound of its kind with this one, recorded under the
    // current m_nValueType; the tolerance is the margin for floating types.
    void SetMinValue(vyrn::ui::DigitalValue value, double tolerance);
    void SetMaxValue(vyrn::ui::DigitalValue value, double tolerance);

    CBalloonWnd& balloon() { return m_wndBalloon; }

    // Runs the check that leaving the box runs (bound test, correction, balloon, the one
    // change notification) without the focus moving: the window calls it before it reads
    // its boxes, so that Enter or a click elsewhere never skips it. Nothing happens when
    // the user has not edited the box since the last check. False when the check had to
    // correct the box: what it shows now is not what the user typed.
    bool FinishEntry();
    // Puts `text` in as if the user had typed it and checks it as leaving the box would:
    // what another window sets goes through the same bounds, balloon and notification.
    bool EnterText(const QString& text);

signals:
    // What the parent hears: one change per finished entry, then the focus loss.
    void changeNotification(int controlId);
    void killFocusNotification(int controlId);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnChar(char32_t character, QKeyEvent* event);
    bool AcceptEdit(const QString& now);
    bool OnReflectChange() const;
    bool OnReflectKillFocus();
    bool ShowBalloonTip(const QString& title, const QString& text, int kind);
    static void ReplaceBound(vyrn::ui::DigitalLimitArray& bounds, vyrn::ui::DigitalValueType type,
                             vyrn::ui::DigitalValue value, double tolerance, const char* label);

    CBalloonWnd m_wndBalloon;

public:
    // Written directly by the parent, before the bounds: the bound test reads the bound
    // cells by the type in force when it runs.
    vyrn::ui::DigitalValueType m_nValueType = vyrn::ui::DV_INT32;

private:
    vyrn::ui::DigitalLimitArray m_arrMinValue;
    vyrn::ui::DigitalLimitArray m_arrMaxValue;
    bool m_bModified = false;    // the user edited the text since the last bound test
    bool m_bHoldChange = true;   // the box's own change notifications stay inside
    bool m_bCorrected = false;   // the last bound test put a bound in place of the entry
    bool m_bTyping = false;      // a typed character is being applied; OnChar judges it
    bool m_bEditRefused = false; // AcceptEdit refused the edit of the key being handled
    QString m_lastText;          // the text before the edit being judged
    int m_controlId;
};
