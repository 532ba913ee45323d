#include "tests/support/AccessibleTree.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QMap>
#include <QRadioButton>
#include <QWidget>

namespace fwtest {
namespace {

struct Walk {
    QStringList faults;
    QMap<QString, QString> fieldNames; // name -> the first field's id
};

bool isTemplateControl(const QObject* object)
{
    bool number = false;
    object->objectName().toInt(&number);
    return number && object->isWidgetType();
}

void visit(QAccessibleInterface* node, Walk& walk, int depth)
{
    // Deep enough for any dialog, pages inside sheets inside dialogs included.
    constexpr int kMaxDepth = 32;
    if (!node || !node->isValid() || depth > kMaxDepth) return;
    QObject* object = node->object();
    if (object && isTemplateControl(object)) {
        const QString id = object->objectName();
        const QString name = node->text(QAccessible::Name);
        const QAccessible::Role role = node->role();
        if (qobject_cast<QRadioButton*>(object) && role != QAccessible::RadioButton) {
            walk.faults << id + QStringLiteral(": a radio button announced as role %1").arg(int(role));
        }
        switch (role) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
            if (name.isEmpty()) walk.faults << id + QStringLiteral(": a button without a name");
            break;
        case QAccessible::EditableText:
            if (name.isEmpty()) {
                walk.faults << id + QStringLiteral(": a field without a name");
            } else if (walk.fieldNames.contains(name)) {
                walk.faults << id + QStringLiteral(": a field named \"%1\" as field %2").arg(name, walk.fieldNames[name]);
            } else {
                walk.fieldNames.insert(name, id);
            }
            break;
        default:
            break;
        }
    }
    for (int i = 0; i < node->childCount(); ++i) visit(node->child(i), walk, depth + 1);
}

} // namespace

QStringList accessibilityFaults(QWidget* window)
{
    Walk walk;
    visit(QAccessible::queryAccessibleInterface(window), walk, 0);
    return walk.faults;
}

} // namespace fwtest
