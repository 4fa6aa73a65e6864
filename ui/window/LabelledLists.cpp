// SPDX-License-Identifier: Apache-2.0
#include "ui/window/LabelledLists.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>
#include <mutex>

namespace vyrn::ui {

QString PortList::shownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const QString text = currentText();
    const QString marker = currentData(kMarkerRole).toString();
    if (marker.isEmpty() || !text.endsWith(marker))
        return fontMetrics().elidedText(text, Qt::ElideLeft, field.width());
    // The end of the path tells ports apart: the marker gives way where it would leave too
    // little of it (the entry is still greyed, and the tip says it).
    constexpr int kEnoughOfThePath = 12;
    const QString path = text.chopped(marker.size());
    const int room = std::max(0, field.width() - fontMetrics().horizontalAdvance(marker));
    const QString end = fontMetrics().elidedText(path, Qt::ElideLeft, room);
    if (end == path || end.size() >= kEnoughOfThePath)
        return end + marker;
    return fontMetrics().elidedText(path, Qt::ElideLeft, field.width());
}

void PortList::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // An entry greyed in the open list (a port that is absent) is greyed here too; only its
    // text, so the list itself does not look disabled.
    if (const QVariant colour = currentData(Qt::ForegroundRole); colour.canConvert<QColor>()) {
        painter.setPen(colour.value<QColor>());
        option.palette.setColor(QPalette::Text, colour.value<QColor>());
        option.palette.setColor(QPalette::ButtonText, colour.value<QColor>());
    }
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

namespace {

class NamedListAccessible : public QAccessibleWidget
{
public:
    explicit NamedListAccessible(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return list()->accessibleName();
        if (t == QAccessible::Value)
            return list()->currentText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(list()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == list()->view() ? 0 : -1;
    }
    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << showMenuAction();
    }
    void doAction(const QString& name) override
    {
        if (name == showMenuAction())
            list()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QComboBox* list() const { return static_cast<QComboBox*>(object()); }
};

QAccessibleInterface* namedListFactory(const QString& className, QObject* object)
{
    auto* list = qobject_cast<QComboBox*>(object);
    // The port list can be typed into; it is still named after its label.
    if (!list || list->accessibleName().isEmpty())
        return nullptr;
    if (className != QLatin1String("QComboBox") && className != QLatin1String(list->metaObject()->className()))
        return nullptr;
    return new NamedListAccessible(list);
}

} // namespace

void installListAccessibility()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(namedListFactory); });
}

} // namespace vyrn::ui
