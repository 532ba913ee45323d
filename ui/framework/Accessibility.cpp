#include "ui/framework/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QRadioButton>

namespace fw {
namespace {

class RadioButtonAccessible : public QAccessibleWidget {
public:
    explicit RadioButtonAccessible(QRadioButton* button)
        : QAccessibleWidget(button, QAccessible::RadioButton)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) text = QString(button()->text()).remove(u'&');
        return text;
    }

    QStringList actionNames() const override
    {
        return button()->isEnabled() ? QStringList { toggleAction() } : QStringList();
    }

    void doAction(const QString& name) override
    {
        if (name == toggleAction() || name == pressAction()) button()->click();
    }

private:
    QRadioButton* button() const { return static_cast<QRadioButton*>(widget()); }
};

QAccessibleInterface* radioButtonFactory(const QString&, QObject* object)
{
    // Every radio button, whatever its exclusivity: an interface is made once
    // and kept, possibly before a control set turns Qt's exclusivity off.
    auto* radio = qobject_cast<QRadioButton*>(object);
    return radio ? new RadioButtonAccessible(radio) : nullptr;
}

} // namespace

void installAccessibleInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(radioButtonFactory);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace fw
