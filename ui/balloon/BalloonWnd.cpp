// SPDX-License-Identifier: Apache-2.0
#include "ui/balloon/BalloonWnd.h"

#include "support/Bitmap.h"
#include "support/Debug.h"
#include "ui/balloon/BalloonPainter.h"
#include "ui/balloon/BalloonPopup.h"
#include "ui/balloon/BalloonStateMachine.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <mutex>
#include <optional>

using vyrn::ui::BalloonActions;
using vyrn::ui::BalloonFonts;
using vyrn::ui::BalloonItem;
using vyrn::ui::BalloonPopup;
using vyrn::ui::BalloonPopupHost;
using vyrn::ui::BalloonQueue;
using vyrn::ui::BalloonStateMachine;
using vyrn::ui::BuildBody;
using vyrn::ui::closeButtonColoursOf;
using vyrn::ui::DrawCloseButton;
using vyrn::ui::DrawKindIcon;
using vyrn::ui::drawTextBlock;
using vyrn::ui::imageOf;
using vyrn::ui::measureBlock;
namespace balloon = vyrn::ui::balloon;
using vyrn::ui::toQColor;

namespace {

// The view borrows the string's buffer, so the QString must outlive it. ShowTip passes views of
// its own arguments, which last for the whole call.
std::u16string_view viewOf(const QString& s)
{
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

QString toQString(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

// Width and height are passed because QRect counts its right and bottom edges as inside, so corner
// values would give a different size.
QRect toQRect(const balloon::Rect& r)
{
    return QRect(r.left, r.top, r.width(), r.height());
}

} // namespace

// Input and timer events from the pop-up go to the state machine, and the actions it answers are
// carried out by apply(), as are those of ShowTip. Painting and destruction bypass apply().
struct CBalloonWnd::Impl final : BalloonPopupHost
{
    ~Impl() { releaseImage(); }

    void apply(const BalloonActions& a);
    void renderBalloon();
    void releaseImage();

    void popupTimer(int timerId) override;
    void popupPointerMoved(QPoint pos) override { apply(machine.PointerMoved({pos.x(), pos.y()})); }
    void popupPointerLeft() override { apply(machine.PointerLeft()); }
    void popupButtonPressed() override { apply(machine.ButtonPressed()); }
    void popupButtonReleased(QPoint pos) override
    {
        apply(machine.ButtonReleased({pos.x(), pos.y()}));
    }
    void popupFocusLost() override { apply(machine.FocusLost()); }
    void popupOwnerHidden() override { apply(machine.OwnerHidden()); }
    void popupPaint(QWidget* popup) override;
    void popupDestroyed() override;

    BalloonStateMachine machine;
    QPointer<BalloonPopup> popup;
    // Filled right after popup is created and reset when it is destroyed. renderBalloon() uses the
    // fonts unchecked because apply(), its caller, has found a pop-up first.
    std::optional<BalloonFonts> fonts;
    HKBITMAP image = nullptr;
    int announcements = 0;
};

// The order matters: stops come before starts, so actions with both stopCountdown and
// startCountdown restart the timer, and the relayout comes before show, so the window appears with
// its new size and mask.
void CBalloonWnd::Impl::apply(const BalloonActions& a)
{
    if (!popup)
        return;
    if (a.stopCountdown)
        popup->stopBalloonTimer(BalloonStateMachine::CountdownTimerId);
    if (a.stopFade)
        popup->stopBalloonTimer(BalloonStateMachine::FadeTimerId);
    if (a.hide)
        popup->hide();
    if (a.relayout)
        renderBalloon();
    if (a.show) {
        // The focus is noted before show() and given back if showing moved it, so typing goes on
        // where it was. The QPointer covers a widget that is deleted meanwhile.
        QPointer<QWidget> focused = QApplication::focusWidget();
        popup->show();
        if (focused && QApplication::focusWidget() != focused)
            focused->setFocus(Qt::OtherFocusReason);
    }
    // Qt takes opacity as 0.0 to 1.0: 255 gives 1.0, and 238, one FadeStep less, about 0.93.
    if (a.windowAlpha >= 0)
        popup->setWindowOpacity(a.windowAlpha / 255.0);
    if (a.repaint)
        popup->update();
    if (a.raise)
        popup->raise();
    if (a.startCountdown)
        popup->startBalloonTimer(BalloonStateMachine::CountdownTimerId,
                                 BalloonStateMachine::CountdownPeriodMs);
    if (a.startFade)
        popup->startBalloonTimer(BalloonStateMachine::FadeTimerId, BalloonStateMachine::FadePeriodMs);
}

void CBalloonWnd::Impl::renderBalloon()
{
    // Both outlive the locked block because the window calls after it need them, while the queue
    // is no longer touched there.
    std::optional<QRegion> shape;
    balloon::Layout layout;
    {
        BalloonQueue& queue = machine.queue();
        std::lock_guard guard(queue);
        // These are plain pointers to items the queue owns, so the lock must last until the
        // drawing below is done.
        std::vector<BalloonItem*> shown;
        std::vector<balloon::MessageSizes> sizes;
        for (int i = 0; i < queue.Count(); ++i) {
            BalloonItem* item = queue.At(i);
            // Run-out items stay queued but get no place. The shown and sizes lists grow together,
            // so layout.messages[i] belongs to shown[i], not to queue item i: with remaining times
            // 500, 0 and 2000, messages[1] is for queue item 2.
            if (item->Remaining == 0)
                continue;
            item->titleSize = measureBlock(fonts->TitleFont, item->Title);
            item->textSize = measureBlock(fonts->TextFont, item->Text);
            shown.push_back(item);
            sizes.push_back({item->titleSize, item->textSize});
        }
        layout = balloon::layOutMessages(sizes);
        machine.SetCloseRect(layout.closeRect);

        // The old bitmap has to go before its handle is overwritten two lines below, or nothing
        // could free it any more.
        releaseImage();
        void* bits = nullptr;
        image = CreateHBitmap(&bits, layout.width, layout.height, 24, nullptr, 0);
        shape = BuildBody(image);
        // The view works on the bitmap's own pixels, so what is painted through it is what
        // popupPaint() later puts on the window.
        QImage view = imageOf(image);
        if (!view.isNull()) {
            QPainter painter(&view);
            for (std::size_t i = 0; i < shown.size(); ++i) {
                BalloonItem* item = shown[i];
                const balloon::MessagePlacement& place = layout.messages[i];
                item->iconRect = place.icon;
                item->titleRect = place.title;
                item->textRect = place.text;
                DrawKindIcon(painter, *fonts, item->Kind, place.icon);
                drawTextBlock(painter, fonts->TitleFont, toQColor(balloon::TitleColour), place.title,
                              item->Title);
                drawTextBlock(painter, fonts->TextFont, toQColor(balloon::TextColour), place.text,
                              item->Text);
            }
        }
    }
    // Without a shape the window keeps its full rectangle.
    if (shape)
        popup->setMask(*shape);
    else
        popup->clearMask();
    popup->resize(layout.width, layout.height);
    // A resize to the same size causes no paint, yet the stored image is new, so a repaint is
    // asked for explicitly.
    popup->update();
}

// Clearing the handle keeps a later call, such as the one from ~Impl() after popupDestroyed(),
// from freeing the same bitmap twice.
void CBalloonWnd::Impl::releaseImage()
{
    DeleteHBitmap(image);
    image = nullptr;
}

void CBalloonWnd::Impl::popupTimer(int timerId)
{
    // apply() starts just two timers, so an id that is not the countdown's is taken as the fade's.
    apply(timerId == BalloonStateMachine::CountdownTimerId ? machine.CountdownTick()
                                                           : machine.FadeTick());
}

// The close button is drawn into the stored image on every paint, so a hover change needs a
// repaint but no new layout. Before the first layout there is no image and nothing is painted.
void CBalloonWnd::Impl::popupPaint(QWidget* widget)
{
    QImage view = imageOf(image);
    if (view.isNull())
        return;
    {
        // The stored image always carries the latest hover state.
        QPainter onImage(&view);
        DrawCloseButton(onImage, machine.CloseRect(),
                        closeButtonColoursOf(widget->palette(), machine.CloseHover()));
    }
    // The painter on the image has ended with its block, so the button is complete before the
    // image is copied to the window.
    QPainter onWindow(widget);
    onWindow.drawImage(QPoint(0, 0), view, QRect(0, 0, widget->width(), widget->height()));
}

// The actions Destroyed() answers are dropped, as no window is left to carry them out. With popup
// null, HasWindow() reports false and CreateBalloon() can make a new window.
void CBalloonWnd::Impl::popupDestroyed()
{
    machine.Destroyed();
    releaseImage();
    fonts.reset();
    popup = nullptr;
}

CBalloonWnd::CBalloonWnd() : d(std::make_unique<Impl>()) {}

CBalloonWnd::~CBalloonWnd()
{
    // Impl is freed only after this body, so the pop-up can still call its host while it is being
    // deleted. If the window is already gone the pointer is null and delete does nothing.
    delete d->popup.data();
}

namespace {

// The balloon is an alert to a screen reader, not a plain pane.
QAccessibleInterface* balloonAccessibleFactory(const QString& className, QObject* object)
{
    // Qt offers the factory other classes too, hence the name test; isWidgetType() makes the cast
    // below valid.
    if (className == QLatin1String(vyrn::ui::BalloonPopup::staticMetaObject.className()) && object
        && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
    return nullptr;
}

} // namespace

bool CBalloonWnd::CreateBalloon(QWidget* ownerControl)
{
    // A second call keeps the existing window, even if it names another owner control.
    if (d->popup)
        return true;
    // A static initialiser runs once per process, so several balloons share one installed factory.
    // The comma expression supplies the value, as installFactory() returns none.
    static const bool accessible = (QAccessible::installFactory(balloonAccessibleFactory), true);
    (void)accessible;
    if (!ownerControl) {
        DbgOutputA(DBG_ERROR, "BALLOONWND: no owner control\r\n");
        return false;
    }
    d->popup = new BalloonPopup(ownerControl->window(), d.get());
    d->fonts = BalloonFonts::ForScreen(d->popup->logicalDpiY());
    return true;
}

bool CBalloonWnd::HasWindow() const
{
    return d->popup != nullptr;
}

void CBalloonWnd::ShowTip(const QPoint& anchor, const QString& title, const QString& text, int kind)
{
    if (!d->popup)
        return;
    // A balloon is never shown for a hidden window; its queue would be emptied at once.
    QWidget* owner = d->popup->parentWidget();
    // The message is dropped here, not queued for when the owner is shown again.
    if (owner && !owner->isVisible())
        return;
    const BalloonActions actions = d->machine.ShowRequest(viewOf(title), viewOf(text), kind);
    // Moved before apply() shows it, so the balloon does not first appear at its former place.
    d->popup->move(anchor);
    d->apply(actions);
    // A screen reader is not looking at the balloon: it is told, with what the balloon says.
    if (d->popup && d->popup->isVisible()) {
        // Name and description are set before the events go out, because a screen reader may ask
        // for them as soon as it is notified.
        d->popup->setAccessibleName(title);
        d->popup->setAccessibleDescription(text);
        // Alert for the bridges that know it; a shown alert is what the others present.
        QAccessibleEvent alert(d->popup.data(), QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
        QAccessibleEvent shown(d->popup.data(), QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
        // Counted once per call that leaves the balloon visible, although two events are sent.
        ++d->announcements;
    }
}

int CBalloonWnd::announcements() const
{
    return d->announcements;
}

void CBalloonWnd::SetDisplayTime(int milliseconds)
{
    d->machine.SetDisplayTime(milliseconds);
}

void CBalloonWnd::SetHideOnKillFocus(bool on)
{
    d->machine.SetHideOnKillFocus(on);
}

QWidget* CBalloonWnd::window() const
{
    return d->popup.data();
}

// The strings are copied under the lock, so the result stays valid when items are later changed or
// freed. The filter is the one renderBalloon() uses.
std::vector<std::pair<QString, QString>> CBalloonWnd::VisibleMessages() const
{
    // A const unique_ptr still gives non-const access to its object, which the guard needs because
    // lock() is not const.
    BalloonQueue& queue = d->machine.queue();
    std::lock_guard guard(queue);
    std::vector<std::pair<QString, QString>> messages;
    for (int i = 0; i < queue.Count(); ++i) {
        const BalloonItem* item = queue.At(i);
        if (item->Remaining != 0)
            messages.emplace_back(toQString(item->Title), toQString(item->Text));
    }
    return messages;
}

QRect CBalloonWnd::CloseRect() const
{
    return toQRect(d->machine.CloseRect());
}

QImage CBalloonWnd::Image() const
{
    // The deep copy keeps the caller's image valid after the next layout frees the bitmap.
    return imageOf(d->image).copy();
}

const BalloonStateMachine& CBalloonWnd::StateMachine() const
{
    return d->machine;
}
