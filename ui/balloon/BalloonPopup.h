// SPDX-License-Identifier: Apache-2.0
// The balloon's window: a frameless pop-up that never takes the keyboard focus. It only
// forwards its events to its host and carries out what the host asks.
#pragma once

#include <QBasicTimer>
#include <QWidget>

namespace vyrn::ui {

class BalloonPopupHost
{
public:
    virtual void popupTimer(int timerId) = 0;
    virtual void popupPointerMoved(QPoint pos) = 0;
    virtual void popupPointerLeft() = 0;
    virtual void popupButtonPressed() = 0;
    virtual void popupButtonReleased(QPoint pos) = 0;
    virtual void popupFocusLost() = 0;
    virtual void popupOwnerHidden() = 0;
    virtual void popupPaint(QWidget* popup) = 0;
    virtual void popupDestroyed() = 0;

protected:
    ~BalloonPopupHost() = default;
};

class BalloonPopup : public QWidget
{
    Q_OBJECT

public:
    // `owner` is the top-level window the balloon belongs to; its hiding and minimising
    // are watched.
    BalloonPopup(QWidget* owner, BalloonPopupHost* host);
    ~BalloonPopup() override;

    // Timer ids 1 (countdown) and 2 (fade).
    void startBalloonTimer(int timerId, int periodMs);
    void stopBalloonTimer(int timerId);
    bool isBalloonTimerActive(int timerId) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QBasicTimer* timer(int timerId);
    const QBasicTimer* timer(int timerId) const;

    BalloonPopupHost* m_host;
    QBasicTimer m_countdownTimer;
    QBasicTimer m_fadeTimer;
};

} // namespace vyrn::ui
