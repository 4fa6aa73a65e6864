// SPDX-License-Identifier: Apache-2.0
#include "ui/digitaledit/DigitalEdit.h"

#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>
#include <optional>
#include <string_view>

using vyrn::ui::BoundVerdict;
using vyrn::ui::CharacterVerdict;
using vyrn::ui::CheckCharacter;
using vyrn::ui::CheckInsertedText;
using vyrn::ui::DigitalLimitArray;
using vyrn::ui::DigitalValue;
using vyrn::ui::DigitalValueType;
using vyrn::ui::ValidateText;
using vyrn::ui::kDataInvalidTitle;
using vyrn::ui::kDigitalEditMessageKind;
using vyrn::ui::kInputErrorTitle;

namespace {

std::u16string_view view(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// The character a key press types, as a desktop's keyboard layer turns key presses into
// characters: Ctrl with a letter gives the control character (Ctrl+V is 22, Ctrl+I a
// Tab, Ctrl+M a carriage return), Backspace gives 8. Keys the dialog or the box handle
// without a character (Return and Enter for the default button, Escape, Tab, Delete,
// movement, Alt shortcuts) give none.
std::optional<char32_t> typedCharacter(const QKeyEvent& event)
{
    const int key = event.key();
    const Qt::KeyboardModifiers mods = event.modifiers();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return std::nullopt;
    case Qt::Key_Backspace:
        return U'\b';
    default:
        break;
    }
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    if (ctrl && !alt) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return char32_t(key - Qt::Key_A + 1);
        if (key >= Qt::Key_BracketLeft && key <= Qt::Key_BracketRight) // [ \ ]
            return char32_t(key - Qt::Key_BracketLeft + 27);
        return std::nullopt;
    }
    if (alt && !ctrl)
        return std::nullopt;
    const QList<uint> text = event.text().toUcs4();
    if (text.isEmpty() || text.front() == 0x7F)
        return std::nullopt;
    return char32_t(text.front());
}

} // namespace

CDigitalEdit::CDigitalEdit(int controlId, QWidget* parent)
    : QLineEdit(parent), m_controlId(controlId)
{
    m_wndBalloon.SetHideOnKillFocus(false);
    setObjectName(QStringLiteral("edit%1").arg(controlId));
    setProperty("controlId", controlId);
    // Composed input would reach the box without passing the character filter.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // textEdited comes before textChanged: m_lastText is then still the text before the edit.
    // The box's own text, not the signal's: after a refused paste the line edit still
    // reports the refused text once.
    connect(this, &QLineEdit::textChanged, this, [this] {
        m_lastText = text();
        if (!OnReflectChange())
            emit changeNotification(m_controlId);
    });
    // Every edit by the user, with or without a character (Delete, cut, paste by any
    // means, drop, undo), makes the entry one to check; setText() does not.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& now) {
        if (!m_bTyping && !AcceptEdit(now))
            return;
        m_bModified = true;
    });
}

// The bound entries go before the balloon, as the members are declared.
CDigitalEdit::~CDigitalEdit() = default;

void CDigitalEdit::ReplaceBound(DigitalLimitArray& bounds, DigitalValueType type,
                                DigitalValue value, double tolerance, const char* label)
{
    bounds.clear();
    bounds.push_back({type, value, tolerance, label});
}

void CDigitalEdit::SetMinValue(DigitalValue value, double tolerance)
{
    ReplaceBound(m_arrMinValue, m_nValueType, value, tolerance, "MinValue");
}

void CDigitalEdit::SetMaxValue(DigitalValue value, double tolerance)
{
    ReplaceBound(m_arrMaxValue, m_nValueType, value, tolerance, "MaxValue");
}

void CDigitalEdit::keyPressEvent(QKeyEvent* event)
{
    const std::optional<char32_t> character = typedCharacter(*event);
    if (!character) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QList<uint> text = event->text().toUcs4();
    if (text.size() <= 1 || *character < 32) {
        OnChar(*character, event);
        return;
    }
    // A press that types several characters is judged one character at a time.
    for (uint c : text) {
        const char32_t one = c;
        QKeyEvent single(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                         QString::fromUcs4(&one, 1));
        OnChar(one, &single);
    }
    event->accept();
}

// What an edit without a typed character put in is judged as typing would judge it, and
// refused the same way: balloon, the text from before back, the entry unchanged.
bool CDigitalEdit::AcceptEdit(const QString& now)
{
    const CharacterVerdict verdict = CheckInsertedText(m_nValueType, view(m_lastText), view(now));
    if (verdict.accepted)
        return true;
    const QString oldText = m_lastText;
    const int oldCursor = std::min(cursorPosition(), static_cast<int>(oldText.size()));
    m_bEditRefused = true;
    ShowBalloonTip(QString::fromLatin1(kInputErrorTitle),
                   QString::fromStdString(verdict.message), kDigitalEditMessageKind);
    const bool hold = m_bHoldChange;
    m_bHoldChange = true;
    setText(oldText);
    m_bHoldChange = hold;
    setCursorPosition(oldCursor);
    return false;
}

void CDigitalEdit::OnChar(char32_t character, QKeyEvent* event)
{
    const QString oldText = text();
    const int oldCursor = cursorPosition();
    const bool wasModified = m_bModified;
    m_bHoldChange = true;
    // A typed character is judged below; what a control character puts in (Ctrl+V) is not.
    m_bTyping = character >= 32;
    m_bEditRefused = false;
    QLineEdit::keyPressEvent(event);
    m_bTyping = false;
    if (m_bEditRefused) { // a refused paste: AcceptEdit put the old text back
        event->accept();
        m_bModified = wasModified;
        return;
    }
    // The character stays with the box whatever the line edit made of it.
    event->accept();

    const CharacterVerdict verdict = CheckCharacter(m_nValueType, character, view(text()));
    if (!verdict.accepted) {
        ShowBalloonTip(QString::fromLatin1(kInputErrorTitle),
                       QString::fromStdString(verdict.message), kDigitalEditMessageKind);
        setText(oldText);
        setCursorPosition(oldCursor);
        m_bModified = wasModified; // the refused character was taken back
        return;
    }
    m_bModified = true;
    if (verdict.movesFocus && qobject_cast<QDialog*>(window()))
        focusNextChild();
}

bool CDigitalEdit::OnReflectChange() const
{
    return m_bHoldChange;
}

void CDigitalEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Opening the box's context menu keeps the entry going.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    if (!OnReflectKillFocus())
        emit killFocusNotification(m_controlId);
}

void CDigitalEdit::dropEvent(QDropEvent* event)
{
    QLineEdit::dropEvent(event);
    // A drop into a box without the focus ends the entry there: no leaving will check it.
    if (!hasFocus())
        FinishEntry();
}

bool CDigitalEdit::FinishEntry()
{
    m_bCorrected = false;
    OnReflectKillFocus();
    return !m_bCorrected;
}

bool CDigitalEdit::EnterText(const QString& text)
{
    setText(text);
    m_bModified = true;
    return FinishEntry();
}

// Returns true when the focus loss is used up here and the parent does not hear of it.
bool CDigitalEdit::OnReflectKillFocus()
{
    if (!m_bModified)
        return true;
    m_bModified = false;

    const BoundVerdict verdict =
        ValidateText(view(text()), m_nValueType, m_arrMinValue, m_arrMaxValue);
    m_bCorrected = !verdict.passed;
    if (!verdict.passed)
        ShowBalloonTip(QString::fromLatin1(kDataInvalidTitle),
                       QString::fromStdString(verdict.message), kDigitalEditMessageKind);

    m_bHoldChange = false;
    if (verdict.passed) {
        emit changeNotification(m_controlId);
    } else {
        const QString corrected = QString::fromStdString(verdict.correctedText);
        // setText notifies only when the text differs; the parent hears one change either way.
        if (text() == corrected)
            emit changeNotification(m_controlId);
        else
            setText(corrected);
    }
    m_bHoldChange = true;
    return false;
}

bool CDigitalEdit::ShowBalloonTip(const QString& title, const QString& text, int kind)
{
    if (!m_wndBalloon.HasWindow())
        m_wndBalloon.CreateBalloon(this);
    // Bottom-left of the box raised by 2 px: the balloon's tail then points into the box.
    const QPoint anchor = mapToGlobal(QPoint(0, height() - 2));
    m_wndBalloon.ShowTip(anchor, title, text, kind);
    return true;
}
