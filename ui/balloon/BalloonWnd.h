// SPDX-License-Identifier: Apache-2.0
// The balloon tip window: a small speech-balloon pop-up beside an input field that shows
// queued messages, counts them down, fades out and can be held or closed by the pointer.
// (Interface fixed for its users; the balloon's own files implement it.)
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

class QWidget;
namespace vyrn::ui {
class BalloonStateMachine;
}

class CBalloonWnd
{
public:
    CBalloonWnd();
    ~CBalloonWnd();
    CBalloonWnd(const CBalloonWnd&) = delete;
    CBalloonWnd& operator=(const CBalloonWnd&) = delete;

    // Creates the pop-up window, owned by the top-level window that holds `ownerControl`.
    bool CreateBalloon(QWidget* ownerControl);
    bool HasWindow() const;
    // Adds or refreshes a message and shows the balloon with its top-left corner at
    // `anchor` (screen coordinates). Kind: 0 none, 1 information, 2 warning, 3 error.
    void ShowTip(const QPoint& anchor, const QString& title, const QString& text, int kind);

    void SetDisplayTime(int milliseconds);
    void SetHideOnKillFocus(bool on);

    // For tests and tools: the window (null before CreateBalloon) and the (title, text)
    // of every queued message that has not run out, top first.
    QWidget* window() const;
    std::vector<std::pair<QString, QString>> VisibleMessages() const;
    // Also for tests and tools: the close button in window coordinates, a copy of the
    // stored image as last painted (empty before the first layout), and the timed state.
    QRect CloseRect() const;
    QImage Image() const;
    const vyrn::ui::BalloonStateMachine& StateMachine() const;
    // Alerts sent to a screen reader so far, one per message shown.
    int announcements() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
