#include "ui/controls/ControlColours.h"

#include <QEvent>
#include <QScopedValueRollback>
#include <QWidget>

#include <vector>

namespace controls {
namespace {

class ColourKeeper : public QObject {
public:
    ColourKeeper(QWidget* widget, std::initializer_list<RoleColour> colours)
        : QObject(widget)
        , m_widget(widget)
        , m_colours(colours)
    {
        widget->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange))
            apply();
        return false;
    }

private:
    void apply()
    {
        if (m_applying) return;
        QScopedValueRollback guard(m_applying, true);
        QPalette palette = m_widget->palette();
        for (const RoleColour& entry : m_colours) {
            palette.setColor(QPalette::Active, entry.role, entry.colour);
            palette.setColor(QPalette::Inactive, entry.role, entry.colour);
            if (entry.disabledToo) palette.setColor(QPalette::Disabled, entry.role, entry.colour);
        }
        // setPalette returns early when nothing changed, so this cannot loop.
        m_widget->setPalette(palette);
    }

    QWidget* m_widget;
    std::vector<RoleColour> m_colours;
    bool m_applying = false;
};

} // namespace

void keepColours(QWidget* widget, std::initializer_list<RoleColour> colours)
{
    new ColourKeeper(widget, colours);
}

} // namespace controls
